// The navigator panel follows the bound document window: the whole paper in
// small with the frame of what the window shows; dragging in it moves the
// window's view. Under it the zoom and angle row.
#include <QEvent>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "controls/dock_view.h"
#include "controls/navigator_preview.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/tool_form.h"

namespace {

constexpr int kBarHeight = 22;

// The preview fills the view above the value row.
class TNavigatorLayout : public QObject {
public:
    TNavigatorLayout(QWidget* view, QWidget* preview, QWidget* bar) : QObject(view), m_preview(preview), m_bar(bar)
    {
        place(view->size());
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && o == parent()) place(static_cast<QWidget*>(o)->size());
        return false;
    }

private:
    void place(QSize s)
    {
        m_preview->setGeometry(0, 1, s.width(), std::max(s.height() - 1 - kBarHeight, 8));
        m_bar->setGeometry(0, std::max(s.height() - kBarHeight, 9), s.width(), kBarHeight);
    }
    QWidget* m_preview;
    QWidget* m_bar;
};

// While the frame is dragged in the preview the window draws unsmoothed.
class TPreviewPress : public QObject {
public:
    TPreviewPress(QWidget* preview, TNavigatorBar* bar) : QObject(preview), m_bar(bar) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            const auto* w = static_cast<QWidget*>(o);
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            if (w->rect().adjusted(2, 2, -2, -2).contains(p)) m_bar->DisplayAntiOff();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_bar->DisplayAntiRestore();
        }
        return false;
    }

private:
    TNavigatorBar* m_bar;
};

}  // namespace

struct TToolForm::SNavPicture {
    uint64_t paperId = 0;  // 0: nothing drawn
    TMTC image;
};

void TToolForm::bindNavigator()
{
    FNavBar = new TNavigatorBar(*this, FNavigatorView);
    FNavigatorView->setMinimumHeight(std::max(FNavigatorView->minimumHeight(), 78 + kBarHeight));
    if (FNavigatorView->height() < 78 + kBarHeight) FNavigatorView->resize(std::max(FNavigatorView->width(), 210), 78 + kBarHeight);
    FNavigatorView->installEventFilter(new TNavigatorLayout(FNavigatorView, FPreview, FNavBar));
    FPreview->installEventFilter(new TPreviewPress(FPreview, FNavBar));

    FNavPicture = std::make_shared<SNavPicture>();
    FPreview->OnDrawImage = [this](QImage& img, int w, int h) {
        refreshNavigatorPicture();
        const TMTC& pic = FNavPicture->image;
        if (!FNavPicture->paperId || pic.m_dwWidth != w || pic.m_dwHeight != h) return;
        if (img.size() != QSize(w, h) || img.format() != QImage::Format_ARGB32_Premultiplied)
            img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        // Opaque: over the canvas the composed image's alpha means nothing.
        for (int y = 0; y < h; ++y) {
            const uint32_t* s = &pic.seekBGRA(0, y)->all;
            auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
        }
    };
    // A right or Alt drag turns the frame, a right click puts it straight:
    // the window turns with it (the preview keeps the window's sense).
    FPreview->OnDisplayRotationChange = [this](float v) {
        if (!FNavigatorSync && FNavBar) FNavBar->SetDisplayRotation(FPreview, -v);
    };
    FPreview->OnDisplayCenterChange = [this](int x, int y) {
        auto* dw = qobject_cast<TDrawWindow*>(FWindow);
        if (FNavigatorSync || !dw || !dw->paper()) return;
        FNavigatorSync = true;
        dw->applyZoomCentre(false, x, y);
        FNavigatorSync = false;
    };
}

bool TToolForm::refreshNavigatorPicture()
{
    SNavPicture& n = *FNavPicture;
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    TPaper* p = dw ? dw->paper() : nullptr;
    const int w = FPreview->GetInnerWidth(), h = FPreview->GetInnerHeight();
    if (!p || w <= 0 || h <= 0 || !p->m_vram || !p->m_vram->isEnable()) {
        n.paperId = 0;
        return false;
    }
    if (n.paperId != p->pictureId() || n.image.m_dwWidth != w || n.image.m_dwHeight != h) {
        if (!n.image.Resize(w, h)) {
            n.paperId = 0;
            return false;
        }
        p->takePictureChanges();
        p->reducePicture(n.image, sBox{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y});
        n.paperId = p->pictureId();
        return true;
    }
    const sBox changed = p->takePictureChanges();
    if (changed.w <= 0 || changed.h <= 0) return false;
    p->reducePicture(n.image, changed);
    return true;
}

void TToolForm::UpdateNavigatorView()
{
    if (!FPreview) return;  // a render's palette has no navigator
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    const TPaper* p = dw ? dw->paper() : nullptr;
    FPreview->SetWindow(p ? FWindow : nullptr);
    FNavBar->UpdateControls();
    if (!p) {
        FPreview->UpdatePreview(0);
        return;
    }
    // The window's state comes in; nothing of it goes back out.
    const bool was = FNavigatorSync;
    FNavigatorSync = true;
    FPreview->SetDisplaySize(QSize(p->m_paperSize.x, p->m_paperSize.y));
    FPreview->SetClientSize(QSize(dw->clnSize.x, dw->clnSize.y));
    FPreview->SetDisplayScale(dw->zoom());
    FPreview->SetDisplayRotation(float(p->m_degree * M_PI / 180.0));
    int32_t cx = 0, cy = 0;
    p->GetViewCenter(dw->clnSize.x, dw->clnSize.y, cx, cy);
    FPreview->SetDisplayCenter(QPoint(cx, cy));
    FNavBar->FollowWindow();
    FNavigatorSync = was;
    // Nothing is drawn while neither the picture nor the view changed (the
    // setters above redraw the frame when the view moved).
    if (refreshNavigatorPicture())
        FPreview->UpdatePreview(TPreviewControl::psModifyImage | TPreviewControl::psModifyBorder);
    followGrabber();
}
