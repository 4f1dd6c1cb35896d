#include "shell/batch_render.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QBuffer>
#include <QImage>
#include <QLocalSocket>
#include <QMdiArea>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "docwindow/image_save.h"
#include "document/paper.h"
#include "platform/zb_config.h"
#include "raster/block_image.h"
#include "raster/bmp_file.h"
#include "raster/dib_core.h"
#include "raster/mtc.h"
#include "raster/row_bands.h"
#include "raster/ttc.h"
#include "recording/event_file.h"
#include "recording/event_mngr.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/command_line.h"
#include "shell/event_commands.h"
#include "shell/zb_start.h"

namespace batchRender {

namespace fs = std::filesystem;

namespace {

// A step that cannot end a damaged stream must not hold the run forever.
constexpr qint64 kStepBudgetMs = 40;
constexpr int kStallSteps = 100000;

// The clock of the replay's pace.
uint32_t nowMs() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

std::string folderOf(const std::string& path)
{
    const fs::path p(path);
    std::string d = p.parent_path().string();
    return d.empty() ? std::string(".") : d;
}

// The composed picture (composed by the caller), flattened onto the canvas
// colour when the canvas is hidden; null when there is none.
TTC* flattenedPicture(TPaper& paper)
{
    TTC* v = paper.m_vram.get();
    if (!v || !v->isEnable()) return nullptr;
    if (!paper.bVisCanvasCol) v->convert32to24(paper.m_canvascolor);
    return v;
}

// The flattened picture as 24-bit rows, for the JPEG writer.
QImage composedImage(TPaper& paper)
{
    TTC* v = flattenedPicture(paper);
    if (!v) return {};
    const int w = v->m_dwWidth, h = v->m_dwHeight;
    // In pixel memory of the program's own: a large picture's comes in large
    // pages, one fault where there were 512.
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    uint8_t* bits = dibCore::allocPixels(int64_t(stride) * h);
    if (!bits) return {};
    QImage img(bits, w, h, stride, QImage::Format_RGB888,
               [](void* p) { dibCore::freePixels(static_cast<uint8_t*>(p)); }, bits);
    if (img.isNull()) return {};
    // Rows apart on the pool's threads: each writes only its own row.
    constexpr int kRows = 64;
    rowBands::spread((h + kRows - 1) / kRows, rowBands::threadsFor(int64_t(w) * h), [&](int32_t piece) {
        for (int y = piece * kRows; y < std::min(h, (piece + 1) * kRows); ++y) {
            const uint8_t* s = v->seek(0, y);
            uint8_t* d = bits + stride * y;
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    });
    const int dpm = int(paper.m_paperDPI / 0.0254 + 0.5);
    if (dpm > 0) {
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
    }
    return img;
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Each output is written beside and renamed over only when whole: a full
// disk leaves the earlier one as it was.
bool writeWhole(const std::string& path, const char* bytes, size_t size)
{
    return imageSave::writeWholeFile(path, std::vector<uint8_t>(bytes, bytes + size)) == imageSave::kSaveOk;
}

bool saveJpeg(const QImage& img, const std::string& path, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    if (img.isNull() || !buf.open(QIODevice::WriteOnly) || !img.save(&buf, "JPG", quality)) return false;
    return writeWhole(path, bytes.constData(), size_t(bytes.size()));
}

void notify(int code)
{
    const int64_t wnd = zbConfig::startVars().renderNotifyWnd;
    if (wnd == 0) return;
    QLocalSocket s;
    s.connectToServer(QString::number(wnd));
    if (!s.waitForConnected(2000)) return;
    const QByteArray msg = QByteArray::number(code) + "\n";
    s.write(msg);
    s.waitForBytesWritten(2000);
    s.disconnectFromServer();
}

}  // namespace

std::string outputBase(const std::string& outDir, const std::string& evpath)
{
    std::string dir = outDir.empty() ? folderOf(evpath) : outDir;
    if (dir.back() != '/') dir += '/';
    return dir + fs::path(evpath).stem().string();
}

std::string statisticsText(const TEventCodeCount& info)
{
    std::string out;
    char line[128];
    for (int i = 1; i < zbEventCodeCount; ++i) {
        if (info[size_t(i)] == 0) continue;
        std::snprintf(line, sizeof line, "%s\t%d\r\n", evnt::getEventStatKey(TEventCode(i)), info[size_t(i)]);
        out += line;
    }
    return out;
}

bool writeOutputs(TPaper& paper, const TEventCodeCount& info, const std::string& base)
{
    const zbConfig::TStartVars& v = zbConfig::startVars();
    paper.UpdateVRAM(false, true);
    // An output that could not be written is told by its name (a batch run
    // then ends on the warning); the old file stays as it was.
    bool all = true;
    const auto written = [&all](bool ok, const std::string& path) {
        if (ok) return;
        all = false;
        char text[1024];
        std::snprintf(text, sizeof text, zbRes::loadString(zbStr::S_SAVE_FAILED).c_str(), path.c_str());
        zbConfig::showWarning(text);
    };
    if (v.renderBmp)
        written(paper.m_vram && bmpFile::saveBitmap(*paper.m_vram, base + ".bmp", paper.m_paperDPI), base + ".bmp");
    if (v.renderJpg) written(saveJpeg(composedImage(paper), base + ".jpg", v.renderJpgQuality), base + ".jpg");
    // PNG rows come straight from the 32-bit picture: no 24-bit copy of a
    // large paper.
    if (v.renderPng) {
        const TTC* pic = flattenedPicture(paper);
        written(pic && imageSave::pngSaveImage(*pic, paper.m_paperDPI, false, base + ".png") == imageSave::kSaveOk,
                base + ".png");
    }
    if (v.renderTxt) {
        const std::string text = statisticsText(info);
        written(writeWhole(base + ".txt", text.data(), text.size()), base + ".txt");
    }
    return all;
}

bool saveGuardedCopy(TEventPacket& legacy, const std::string& base, const std::string& evpath)
{
    std::string target = base + ".qze";
    if (sameFile(target, evpath)) target = base + ".guarded.qze";
    legacy.PushEventFin();
    return legacy.SaveToFile(target, true);
}

bool saveGuardedCopy(TPaper& paper, const std::string& base, const std::string& evpath)
{
    if (!paper.eventMngr) return false;
    CEventMngr& m = *paper.eventMngr;
    std::string ext;
    const int32_t version = m.getPlayFileVersion(ext);
    std::string target = base + ext;
    // Without an output folder the copy would land on the event file itself,
    // guarding the user's only open copy for good: it goes beside it instead.
    if (sameFile(target, evpath)) target = base + ".guarded" + ext;
    if (!m.startRecordingContinue(false)) return false;
    bool query = false;
    if (!m.setEventProtect(true, query)) return false;
    const bool ok = eventFile::SaveEventFile(target, paper, true, true, version, m.fileExtFlags);
    query = false;
    m.setEventProtect(false, query);
    return ok;
}

int renderQuit(const std::string& evpath, int code)
{
    zbConfig::TStartVars& v = zbConfig::startVars();
    const char* marker = code == rsBad ? ".bad" : code == rsProtected ? ".prt" : nullptr;
    if (marker && v.renderMarkCount == 0) {
        std::ofstream(outputBase(v.renderOutDir, evpath) + marker, std::ios::binary | std::ios::trunc);
        ++v.renderMarkCount;
    }
    if (v.viewerMode && v.viewerWaitSec > 0) QThread::sleep(unsigned(v.viewerWaitSec));
    notify(code);
    QCoreApplication::exit(code);
    return code;
}

namespace {

// The one run of this process.
struct BatchRun {
    QPointer<TDrawWindow> win;
    std::unique_ptr<TEventReplay> replay;
    std::string path;
    bool ended = false;

    void end(int code)
    {
        if (ended) return;
        ended = true;
        if (replay) replay->stop();
        renderQuit(path, code);
    }

    void finish()
    {
        TPaper* p = replay->paper();
        replay->stop();
        const zbConfig::TStartVars& v = zbConfig::startVars();
        // The viewer's wait keeps what is on the screen: the finished picture.
        if (v.viewerMode && win) {
            win->UpdateAll();
            win->canvas()->repaint();
        }
        const std::string base = outputBase(v.renderOutDir, path);
        // An output not written was warned of, which ended the run.
        if (!writeOutputs(*p, replay->m_info, base)) return end(zbConfig::kRenderStatusWarning);
        const bool ok = v.viewerMode || (replay->legacy() ? saveGuardedCopy(replay->eventPacket, base, path)
                                                          : saveGuardedCopy(*p, base, path));
        end(ok ? rsDone : rsResaveFailed);
    }

    // Plays for a slice of time, then lets the event loop run. The profile's
    // event wait paces the steps as in a window's replay: a stroke then
    // plays point by point.
    void tick()
    {
        if (ended || !replay) return;
        const int32_t wait = appProfile().eventWait;
        if (TPaper* p = replay->paper(); p && p->eventMngr && !replay->legacy()) p->eventMngr->setPlayWait(wait > 0);
        QElapsedTimer t;
        t.start();
        bool stepped = false;
        while (!ended && t.elapsed() < kStepBudgetMs) {
            if (replay->checkEventPlayWait(nowMs(), wait)) break;
            stepped = true;
            const uint64_t before = replay->playMark();
            const eEvPlayStat r = replay->step();
            // A block the step could not have is told once the step is over.
            blockImage::showPendingCommitWarning();
            if (ended) return;  // a warning ended the run inside the step
            if (r == epsEnd) return finish();
            if (r != epsContinue) return end(rsBad);
            stalled = replay->playMark() == before ? stalled + 1 : 0;
            if (stalled > kStallSteps) return end(rsBad);
        }
        if (stepped && zbConfig::startVars().viewerMode && win) win->UpdateAll();
        QTimer::singleShot(stepped ? 0 : 1, win, [this] { tick(); });
    }
    int stalled = 0;
};

BatchRun& run()
{
    static BatchRun r;
    return r;
}

}  // namespace

void start(QMdiArea* area)
{
    BatchRun& r = run();
    r.ended = false;
    r.stalled = 0;
    const std::vector<std::string> files = zbConfig::commandLineFiles();
    r.path = files.empty() ? std::string() : files.front();
    zbConfig::setRenderQuitProc([](int status) { run().end(status); });
    if (r.path.empty()) {
        r.end(rsBad);
        return;
    }
    auto* w = new TDrawWindow(nullptr);
    if (area && !zbConfig::startVars().headlessRender()) area->addSubWindow(w);
    r.win = w;
    r.replay = std::make_unique<TEventReplay>(*w);
    const bool render = !zbConfig::startVars().viewerMode;
    const eEvStartStat s =
        eventCmd::isLegacyEventFileName(r.path) ? r.replay->openQZE(r.path, render) : r.replay->openLES(r.path, render);
    if (s == ersErrProtected) return r.end(rsProtected);
    if (s != ersOK) return r.end(rsBad);
    if (!render) w->show();
    r.replay->m_eventThen = nowMs();
    QTimer::singleShot(0, w, [] { run().tick(); });
}

void releaseWindow()
{
    BatchRun& r = run();
    if (!r.win || r.win->mdiArea()) return;
    r.replay.reset();
    delete r.win.data();
}

}  // namespace batchRender
