// A document saved with its events and loaded again replays, from the loaded
// events, to the same picture; an exported event file starts the player
// through this reader.
#include <filesystem>

#include "recording/event_file.h"
#include "recording/zbi_file.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

class ZbiReplay : public PlayerTest {
protected:
    // A live document: strokes, an added layer, an opacity change, a
    // selection and a paper colour, all recorded.
    void draw(PaperUnderTest& rec)
    {
        ASSERT_TRUE(drawTwoLayerSample(rec, main.stroke));
        rec.paper->EventEditPC(0x336699, true);
    }
};

TEST_F(ZbiReplay, LoadedDocumentsEventsReplayToTheSamePicture)
{
    const std::string dir = testsupport::makeTempDir("zbi_replay");
    PaperUnderTest rec;
    ASSERT_TRUE(rec.create(40, 30));
    draw(rec);
    const paperhistory::Snapshot live = paperhistory::snapshot(*rec.paper, false, true);
    const uint32_t all = zbiFile::kSecLayers | zbiFile::kSecMasks | zbiFile::kSecThumbnail | zbiFile::kSecEvents;
    ASSERT_TRUE(zbiFile::saveZBI(dir + "/doc.zbi", *rec.paper, all));

    PaperUnderTest loaded;
    ASSERT_TRUE(loaded.make());
    ASSERT_EQ(zbiFile::loadZBI(dir + "/doc.zbi", *loaded.paper), 0);
    EXPECT_EQ(paperhistory::snapshot(*loaded.paper, false, true), live) << "loaded:\n"
                                                                        << paperhistory::snapshot(*loaded.paper).summary;

    const SavedStream s = saveStream(*loaded.paper->eventMngr);
    PaperUnderTest play;
    ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
    EXPECT_EQ(playAll(play), epsEnd);
    const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
    EXPECT_EQ(back, live) << "live:\n" << live.summary << "\nreplayed:\n" << back.summary;
}

// A document whose events carry the guard opens without recording on: the
// guard is not dropped by drawing further and saving again.
TEST_F(ZbiReplay, AGuardedEventSectionIsNotRecordedOn)
{
    const std::string dir = testsupport::makeTempDir("zbi_replay_guard");
    for (const bool guard : {false, true}) {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(40, 30));
        draw(rec);
        bool set = false;
        ASSERT_TRUE(rec.paper->eventMngr->setEventProtect(guard, set));
        ASSERT_TRUE(zbiFile::saveZBI(dir + "/doc.zbi", *rec.paper, zbiFile::kSecLayers | zbiFile::kSecEvents));

        PaperUnderTest loaded;
        ASSERT_TRUE(loaded.make());
        ASSERT_EQ(zbiFile::loadZBI(dir + "/doc.zbi", *loaded.paper), 0);
        EXPECT_EQ(loaded.paper->eventMngr->isRecording(), !guard) << "guard " << guard;
        EXPECT_EQ(loaded.paper->eventMngr->fileProtected, guard);
    }
}

TEST_F(ZbiReplay, ExportedEventFileStartsThePlayerThroughThisReader)
{
    const std::string dir = testsupport::makeTempDir("zbi_replay_le5");
    PaperUnderTest rec;
    ASSERT_TRUE(rec.create(40, 30));
    draw(rec);
    const paperhistory::Snapshot live = paperhistory::snapshot(*rec.paper, false, true);
    ASSERT_TRUE(eventFile::SaveEventFile(dir + "/doc.le5", *rec.paper, true, true, -1, -1));

    eventFile::installPlayFileLoader();
    PaperUnderTest play;
    ASSERT_TRUE(play.make());
    play.window.playing = true;
    ASSERT_EQ(play.paper->eventMngr->startPlaying(dir + "/doc.le5"), ersOK);
    play.paper->startPaintModeZB5();
    EXPECT_EQ(playAll(play), epsEnd);
    EXPECT_EQ(paperhistory::snapshot(*play.paper, false, true), live);
    EXPECT_EQ(play.paper->eventMngr->startPlaying(dir + "/missing.le5"), ersErrFile);
}

}  // namespace
