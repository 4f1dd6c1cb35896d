// Batch render driven through real command lines: the built program is
// started on event files recorded here, without a display, and judged by its
// exit status, its output files and its markers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

#include "docwindow/select_transform.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/ttc.h"
#include "recording/event_file.h"
#include "recording/event_packet11.h"
#include "shell/batch_render.h"
#include "shell/zb_start.h"
#include "tests/recording/ev11_builder.h"
#include "tests/recording/replay_session.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace playertest;

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct RunResult {
    int code = -1;
    qint64 ms = 0;
};

// The paper's picture as a 24-bit PNG holds it.
QImage flattened(TPaper& p)
{
    p.UpdateVRAM(false, true);
    TTC& v = *p.m_vram;
    if (!p.bVisCanvasCol) v.convert32to24(p.m_canvascolor);
    QImage img(v.m_dwWidth, v.m_dwHeight, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint8_t* s = v.seek(x, y);
            img.setPixel(x, y, qRgb(s[2], s[1], s[0]));
        }
    return img;
}

// With a shell line first (a limit, a variable), the program runs after it
// under sh.
QProcess* launch(const QStringList& args, const QString& shellFirst = {})
{
    auto* p = new QProcess;
    if (shellFirst.isEmpty()) {
        p->setProgram(QStringLiteral(LORVANE_EXE));
        p->setArguments(args);
    } else {
        p->setProgram(QStringLiteral("/bin/sh"));
        p->setArguments(QStringList{QStringLiteral("-c"), shellFirst + QStringLiteral("; exec \"$0\" \"$@\""),
                                    QStringLiteral(LORVANE_EXE)} +
                        args);
    }
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

RunResult run(const QStringList& args, int limitMs = 60000, const QString& shellFirst = {})
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QProcess> p(launch(args, shellFirst));
    RunResult r;
    if (!p->waitForFinished(limitMs)) {
        p->kill();
        p->waitForFinished();
        return r;
    }
    r.ms = t.elapsed();
    r.code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    return r;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

class BatchRender : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        dir = testsupport::makeTempDir("batch_render");
    }

    // Draws a small picture live and saves its events; answers the live
    // picture flattened to RGB the way a 24-bit PNG holds it.
    QImage record(const std::string& path, bool formA = true)
    {
        PaperUnderTest rec;
        EXPECT_TRUE(rec.create(40, 30));
        TPaper& p = *rec.paper;
        EXPECT_TRUE(drawTwoLayerSample(rec, main.stroke));
        EXPECT_TRUE(eventFile::SaveEventFile(path, p, formA, formA, -1, -1));
        return flattened(p);
    }

    // A version-1.1 stream written from its layout: a red layer over the
    // canvas with a blue box and a green stroke, and enough opacity changes
    // for a guarded copy. Answers the picture the decoder gives on a paper
    // of its own, upgraded as a finished replay is.
    QImage recordLegacy(const std::string& path)
    {
        ev11test::Stream s;
        s.create(40, 30).op(513).bytes({0x10, 0x20, 0x30});
        s.op(256).u8(LM_STD);
        s.op(293).u8(1).bytes({0xFF, 0, 0});
        s.op(296).u8(1).i16(2).i16(1).i16(3).i16(2).bytes({0, 0, 0xFF});
        s.stroke(0, 1, 0x00C000, {{10, 10}, {20, 15}, {30, 20}});
        for (int i = 0; i < 50; ++i) s.op(275).u8(1).u8(200 + i);
        s.op(275).u8(1).u8(255);
        s.end();
        testsupport::writeFile(path, s.b);

        PaperUnderTest dec;
        EXPECT_TRUE(dec.make());
        TPaper& p = *dec.paper;
        p.setDrawProcOld();
        TEventPacket ev;
        TEventChecker check;
        bool protect = false;
        EXPECT_TRUE(ev.LoadFromFile(path, check, protect));
        bool refresh = false;
        uint16_t inst = 0;
        for (int guard = 0; guard < 10000 && p.EventAnalyze(dec.flow.get(), ev, &main.stroke, &dec.window, refresh, inst);
             ++guard) {
        }
        p.changePaintModeZB1toZB2();
        return flattened(p);
    }

    std::string dir;
};

TEST(BatchRenderNames, OutputBaseAndStatistics)
{
    EXPECT_EQ(batchRender::outputBase("/tmp/out", "/work/a.le5"), "/tmp/out/a");
    EXPECT_EQ(batchRender::outputBase("/tmp/out/", "/work/a.b.le5"), "/tmp/out/a.b");
    // No output folder: next to the event file, never the root.
    EXPECT_EQ(batchRender::outputBase("", "/work/a.le5"), "/work/a");
    EXPECT_EQ(batchRender::outputBase("", "a.le5"), "./a");

    TEventCodeCount c{};
    EXPECT_EQ(batchRender::statisticsText(c), "");
    c[0] = 5;  // ecNop is never written
    c[21] = 1;
    c[83] = 120;
    EXPECT_EQ(batchRender::statisticsText(c), "layer.create.new\t1\r\nlayer.draw.stroke\t120\r\n");
}

TEST_F(BatchRender, RenderWritesThePictureStatisticsAndAGuardedCopy)
{
    const std::string ev = dir + "/a.le5";
    const QImage live = record(ev);
    const std::string before = readAll(ev);
    const std::string out = dir + "/out";
    fs::create_directories(out);

    const RunResult r = run({"-render", "-png", "-bmp", "-jpg:90", "-txt", q("-o:" + out), q(ev)});
    ASSERT_EQ(r.code, batchRender::rsDone);
    EXPECT_EQ(readAll(ev), before) << "the event file must stay as it was";

    QImage png(q(out + "/a.png"));
    ASSERT_FALSE(png.isNull());
    png = png.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(png.size(), live.size());
    for (int y = 0; y < live.height(); ++y)
        ASSERT_EQ(std::memcmp(png.constScanLine(y), live.constScanLine(y), size_t(live.width()) * 3), 0) << "row " << y;
    png.save(q(out + "/screenshot.png"));

    QImage bmp(q(out + "/a.bmp"));
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.convertToFormat(QImage::Format_RGB888), live);
    EXPECT_FALSE(QImage(q(out + "/a.jpg")).isNull());

    const std::string txt = readAll(out + "/a.txt");
    EXPECT_NE(txt.find("layer.draw.stroke\t2\r\n"), std::string::npos) << txt;
    EXPECT_NE(txt.find("layer.create.new\t1\r\n"), std::string::npos) << txt;
    EXPECT_NE(txt.find("event.end\t1\r\n"), std::string::npos) << "the end is an event too: " << txt;
    EXPECT_FALSE(fs::exists(out + "/a.bad") || fs::exists(out + "/a.prt"));

    // The copy carries the guard: a render refuses it, the viewer plays it.
    ASSERT_TRUE(fs::exists(out + "/a.le5"));
    const std::string out2 = dir + "/out2";
    fs::create_directories(out2);
    EXPECT_EQ(run({"-render", "-png", q("-o:" + out2), q(out + "/a.le5")}).code, batchRender::rsProtected);
    EXPECT_TRUE(fs::exists(out2 + "/a.prt"));
    EXPECT_FALSE(fs::exists(out2 + "/a.png"));
    EXPECT_FALSE(fs::exists(out2 + "/a.le5"));
    EXPECT_EQ(run({"-viewer", "-png", q("-o:" + out2), q(out + "/a.le5")}).code, batchRender::rsDone);
    EXPECT_TRUE(fs::exists(out2 + "/a.png"));
}

// When nothing can be written (a full disk, the file size limit) every
// earlier output stays whole: each is written beside and renamed over only
// when complete. The run does not say it wrote them: the first picture that
// could not be written is warned of, which ends the run with 10 (also in
// the viewer, which writes no guarded copy).
TEST_F(BatchRender, OutputsThatCannotBeWrittenLeaveTheEarlierOnesWhole)
{
    const std::string ev = dir + "/f.le5";
    record(ev);
    const std::string out = dir + "/out";
    fs::create_directories(out);
    const QStringList args{"-render", "-png", "-bmp", "-jpg:90", "-txt", q("-o:" + out), q(ev)};
    ASSERT_EQ(run(args).code, batchRender::rsDone);
    std::map<std::string, std::string> before;
    for (const char* ext : {".png", ".bmp", ".jpg", ".txt", ".le5"}) {
        before[ext] = readAll(out + "/f" + ext);
        ASSERT_FALSE(before[ext].empty()) << ext;
    }
    const QStringList viewer{"-viewer", "-png", "-bmp", "-jpg:90", "-txt", q("-o:" + out), q(ev)};
    for (const QStringList& a : {args, viewer}) {
        EXPECT_EQ(run(a, 60000, QStringLiteral("ulimit -f 0")).code, zbConfig::kRenderStatusWarning) << a[0].toStdString();
        for (const auto& [ext, bytes] : before) EXPECT_EQ(readAll(out + "/f" + ext), bytes) << ext;
    }
    EXPECT_TRUE(fs::exists(out + "/f.bad"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 6) << "no temporary file is left";
}

// A settings file that is a FIFO does not hold up the start (nothing ever
// writes to it): the run goes on with the defaults and leaves it as it was.
TEST_F(BatchRender, ASettingsFileThatIsAFifoDoesNotHoldUpTheRun)
{
    const std::string ev = dir + "/g.le5";
    record(ev);
    const std::string config = dir + "/config", ini = config + "/Tamblewick/Lorvane5.ini";
    fs::create_directories(config + "/Tamblewick");
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    const RunResult r = run({"-render", "-png", q("-o:" + dir), q(ev)}, 60000, q("export XDG_CONFIG_HOME='" + config + "'"));
    EXPECT_EQ(r.code, batchRender::rsDone);
    EXPECT_TRUE(fs::exists(dir + "/g.png"));
    EXPECT_TRUE(fs::is_fifo(ini));
}

TEST_F(BatchRender, WithoutAnOutputFolderTheEventFileIsNotWrittenOver)
{
    const std::string ev = dir + "/b.le5";
    record(ev);
    const std::string before = readAll(ev);
    ASSERT_EQ(run({"-render", "-png", q(ev)}).code, batchRender::rsDone);
    EXPECT_EQ(readAll(ev), before);
    EXPECT_TRUE(fs::exists(dir + "/b.png"));
    EXPECT_TRUE(fs::exists(dir + "/b.guarded.le5"));
}

// A switch value that is no number ends the run before anything is
// rendered, with the start-up error's exit code.
TEST_F(BatchRender, ASwitchValueThatIsNoNumberRendersNothing)
{
    const std::string ev = dir + "/n.le5";
    record(ev);
    for (const char* bad : {"-t:x", "-jpg:abc", "-w:1e3"}) {
        const std::string out = dir + "/o" + std::string(bad).substr(1, 1);
        fs::create_directories(out);
        const RunResult r = run({"-render", "-png", q("-o:" + out), bad, q(ev)}, 30000);
        EXPECT_EQ(r.code, zbConfig::kStartErrorExitCode) << bad;
        EXPECT_TRUE(fs::is_empty(out)) << bad;
    }
}

TEST_F(BatchRender, FailuresEndWithTheirStatusAndOneMarker)
{
    const std::string good = dir + "/c.le5";
    record(good, false);  // unpacked: damage reaches the player, not only the reader
    const std::string bytes = readAll(good);
    ASSERT_GT(bytes.size(), 200u);

    std::string garbled = bytes;
    for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) garbled[i] = char(0xF7);
    writeAll(dir + "/garbled.le5", garbled);
    writeAll(dir + "/cut.le5", bytes.substr(0, bytes.size() / 2));
    writeAll(dir + "/empty.le5", "");
    writeAll(dir + "/junk.le5", std::string(5000, 'x'));

    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"missing.le5", batchRender::rsBad}, {"garbled.le5", batchRender::rsBad}, {"cut.le5", batchRender::rsBad},
        {"empty.le5", batchRender::rsBad},   {"junk.le5", batchRender::rsBad},
    };
    for (const Case& c : cases) {
        const std::string out = dir + "/o_" + c.file;
        fs::create_directories(out);
        const RunResult r = run({"-render", "-png", "-txt", q("-o:" + out), q(dir + "/" + c.file)}, 30000);
        EXPECT_EQ(r.code, c.code) << c.file;
        const std::string stem = fs::path(c.file).stem().string();
        EXPECT_TRUE(fs::exists(out + "/" + stem + ".bad")) << c.file;
        EXPECT_FALSE(fs::exists(out + "/" + stem + ".png")) << c.file;
        EXPECT_FALSE(fs::exists(out + "/" + stem + ".prt")) << c.file;
        EXPECT_LT(r.ms, 20000) << c.file;
    }
}

TEST_F(BatchRender, LegacyStreamRendersTheDecodedPictureAndAGuardedCopy)
{
    const std::string ev = dir + "/q.qze";
    const QImage expected = recordLegacy(ev);
    ASSERT_EQ(expected.size(), QSize(40, 30));
    const std::string before = readAll(ev);
    const std::string out = dir + "/qout";
    fs::create_directories(out);

    const RunResult r = run({"-render", "-png", "-txt", q("-o:" + out), q(ev)});
    ASSERT_EQ(r.code, batchRender::rsDone);
    EXPECT_EQ(readAll(ev), before);
    QImage png(q(out + "/q.png"));
    ASSERT_FALSE(png.isNull());
    png = png.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(png.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        ASSERT_EQ(std::memcmp(png.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 3), 0)
            << "row " << y;
    // The layout's own colours: the red fill and the blue box.
    EXPECT_EQ(png.pixel(0, 0), qRgb(0xFF, 0, 0));
    EXPECT_EQ(png.pixel(3, 2), qRgb(0, 0, 0xFF));
    EXPECT_NE(readAll(out + "/q.txt"), "");
    EXPECT_FALSE(fs::exists(out + "/q.bad"));

    // The copy is guarded: a render refuses it, the viewer plays it to the same picture.
    ASSERT_TRUE(fs::exists(out + "/q.qze"));
    const std::string out2 = dir + "/qout2";
    fs::create_directories(out2);
    EXPECT_EQ(run({"-render", "-png", q("-o:" + out2), q(out + "/q.qze")}).code, batchRender::rsProtected);
    EXPECT_TRUE(fs::exists(out2 + "/q.prt"));
    EXPECT_FALSE(fs::exists(out2 + "/q.png"));
    EXPECT_EQ(run({"-viewer", "-png", q("-o:" + out2), q(out + "/q.qze")}).code, batchRender::rsDone);
    EXPECT_EQ(QImage(q(out2 + "/q.png")).convertToFormat(QImage::Format_RGB888), expected);
}

TEST_F(BatchRender, BrokenLegacyStreamsEndWithTen)
{
    for (const char* f : {"qze_15_markers.qze", "qze_first_opcode_515.qze", "qze_marker_784.qze",
                          "qze_no_end_marker.qze", "qze_payload_cut_short.qze", "qze_stroke_count_past_end.qze",
                          "qze_unknown_opcode_600.qze"}) {
        const std::string out = dir + "/b_" + f;
        fs::create_directories(out);
        const RunResult r =
            run({"-render", "-png", q("-o:" + out), q(testsupport::dataPath(std::string("bad/") + f))}, 30000);
        EXPECT_EQ(r.code, batchRender::rsBad) << f;
        const std::string stem = fs::path(f).stem().string();
        EXPECT_TRUE(fs::exists(out + "/" + stem + ".bad")) << f;
        EXPECT_FALSE(fs::exists(out + "/" + stem + ".png")) << f;
        EXPECT_LT(r.ms, 20000) << f;
    }
    // A stream that is valid but makes no paper (a canvas colour before any
    // paper is impossible: the first opcode must create) is refused too.
    ev11test::Stream s;
    s.create(0, 0).end();
    testsupport::writeFile(dir + "/zero.qze", s.b);
    EXPECT_EQ(run({"-render", "-png", q("-o:" + dir), q(dir + "/zero.qze")}, 30000).code, batchRender::rsBad);
}

TEST_F(BatchRender, StatusReachesTheNamedSocketAndRendersRunSideBySide)
{
    const std::string ev = dir + "/d.le5";
    const QImage live = record(ev);
    const qint64 name = 7000000 + QCoreApplication::applicationPid() % 1000000;
    QLocalServer::removeServer(QString::number(name));
    QLocalServer server;
    ASSERT_TRUE(server.listen(QString::number(name)));

    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < 3; ++i) {
        const std::string out = dir + "/par" + std::to_string(i);
        fs::create_directories(out);
        QStringList args{"-render", "-png", q("-o:" + out), q(ev)};
        if (i == 0) args << QStringLiteral("-w:%1").arg(name);
        procs.emplace_back(launch(args));
    }
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.isEmpty() && t.elapsed() < 60000) {
        if (server.waitForNewConnection(100)) {
            QLocalSocket* s = server.nextPendingConnection();
            while (s->state() == QLocalSocket::ConnectedState && s->waitForReadyRead(2000)) got += s->readAll();
            got += s->readAll();
        }
    }
    EXPECT_EQ(got, "8\n");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(procs[size_t(i)]->waitForFinished(60000));
        EXPECT_EQ(procs[size_t(i)]->exitCode(), batchRender::rsDone);
        QImage png(q(dir + "/par" + std::to_string(i) + "/d.png"));
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB888), live) << i;
    }
}

// Random sessions with the window's own free transform, replayed in process
// from memory, from the saved event file and in render mode, and that file
// rendered by the built program: its picture must be the live one.
class RenderedSessions : public replaysession::PlayerReplay {
protected:
    void SetUp() override
    {
        PlayerReplay::SetUp();
        dir = testsupport::makeTempDir("render_sessions");
        makeTransform = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
        // Typed scale, angle and shear, as the option panel gives them.
        typedTransform = [](TSelectTransform& t, uint32_t r) {
            auto* f = dynamic_cast<TFreeTransform*>(&t);
            if (!f) return;
            switch (r % 3) {
            case 0: f->changeTransformParam(13, float(40 + (r >> 2) % 171), float(40 + (r >> 10) % 171), 0); break;
            case 1: f->changeTransformParam(14, 0, 0, float(int32_t((r >> 2) % 629) - 314) / 100.0f); break;
            default:
                f->changeTransformParam(15, float(int32_t((r >> 2) % 81) - 40) / 100.0f,
                                        float(int32_t((r >> 10) % 81) - 40) / 100.0f, 0);
            }
        };
    }

    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
        PlayerReplay::TearDown();
    }

    // After the in-process paths: the saved event file rendered by the
    // built program must give the live picture.
    bool rendersTheSame(uint32_t seed, std::string& why)
    {
        const std::string out = dir + "/out", ev = dir + "/s" + std::to_string(seed) + ".le5";
        fs::create_directories(out);
        const RunResult r = run({"-render", "-png", q("-o:" + out), q(ev)});
        const QImage png(q(out + "/s" + std::to_string(seed) + ".png"));
        if (r.code == batchRender::rsDone && png.convertToFormat(QImage::Format_RGB888) == live) {
            fs::remove(ev);
            return true;
        }
        why = "batch render: status " + std::to_string(r.code) + (png.isNull() ? ", no picture" : ", another picture");
        return false;
    }

    // Keeps each drawing's event file and live picture for rendersTheSame.
    void keepRecordings()
    {
        recorded = [this](TPaper& p, const std::string& file) {
            live = flattened(p);
            fs::copy_file(file, dir + "/s" + std::to_string(sessionSeed) + ".le5", fs::copy_options::overwrite_existing);
        };
    }

    int runRendered(uint32_t first, uint32_t count, int ops, std::vector<std::string>& failures)
    {
        keepRecordings();
        return runSessions(first, count, ops, replaysession::rpAll, failures, false,
                           [this](uint32_t seed, std::string& why) { return rendersTheSame(seed, why); });
    }

    std::string dir;
    QImage live;
};

TEST_F(RenderedSessions, SeededSessionsRenderAsTheyWereDrawn)
{
    std::vector<std::string> failures;
    EXPECT_EQ(runRendered(201, 4, 40, failures), 4);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    // The window's transform rendered through turned and sheared frames.
    EXPECT_TRUE(seenCodes.count(4 << 8 | 56) || seenCodes.count(4 << 8 | 57));
}

// Seed 2014's shortest failing list: a free transform of a moved layer,
// sheared by typed values and cancelled, then a stroke over the layer.
TEST_F(RenderedSessions, CancelledTypedTransformThenStrokeReplays)
{
    std::vector<replaysession::Op> ops;
    for (replaysession::Op& o : replaysession::makeOps(2014, 120))
        if (o.a == 2212752003u || o.a == 1886662236u) ops.push_back(std::move(o));
    ASSERT_EQ(ops.size(), 2u);
    std::string why;
    EXPECT_TRUE(roundTrip(ops, why, nullptr, nullptr, replaysession::rpAll)) << why;
}

// Seed 4029's shortest failing list: a dithered layer in a clipping group.
// The group was composed with a generator seeded from the clock, so that
// every render of the file gave another picture.
TEST_F(RenderedSessions, DitheredClippingGroupRendersTheSame)
{
    keepRecordings();
    sessionSeed = 4029;
    const uint32_t kept[] = {1784037853u, 1617776678u, 1742327109u, 3833712196u, 542196328u, 3873411330u};
    std::vector<replaysession::Op> ops;
    for (replaysession::Op& o : replaysession::makeOps(4029, 120))
        if (std::find(std::begin(kept), std::end(kept), o.a) != std::end(kept)) ops.push_back(std::move(o));
    ASSERT_EQ(ops.size(), 6u);
    std::string why;
    ASSERT_TRUE(roundTrip(ops, why, nullptr, nullptr, replaysession::rpAll)) << why;
    EXPECT_TRUE(rendersTheSame(4029, why)) << why;
}

// Many more seeds, longer sessions, on request (see sweepOnRequest); the
// failing seeds' event files stay in the test's folder.
TEST_F(RenderedSessions, Sweep)
{
    keepRecordings();
    sweepOnRequest(replaysession::rpAll, [this](uint32_t seed, std::string& why) { return rendersTheSame(seed, why); });
}

}  // namespace
