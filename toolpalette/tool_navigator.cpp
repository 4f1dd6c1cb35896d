// The navigator panel follows the bound document window: the whole paper in
// small with the frame of what the window shows; dragging in it moves the
// window's view. Under it the zoom and angle row.
#include <QEvent>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/dock_view.h"
#include "controls/navigator_preview.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "raster/ttc.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/tool_form.h"

namespace {

// The composed paper as a picture (alpha ignored: the paper is opaque here).
QImage paperPicture(const TPaper& p)
{
    const TTC* v = p.m_vram.get();
    if (!v || v->m_dwWidth <= 0 || v->m_dwHeight <= 0) return {};
    QImage img(v->m_dwWidth, v->m_dwHeight, QImage::Format_RGB32);
    for (int32_t y = 0; y < v->m_dwHeight; ++y) {
        const uint8_t* row = v->seek(0, y);
        if (!row) return {};
        std::memcpy(img.scanLine(y), row, size_t(v->m_dwWidth) * 4);
    }
    return img;
}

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

void TToolForm::bindNavigator()
{
    FNavBar = new TNavigatorBar(*this, FNavigatorView);
    FNavigatorView->setMinimumHeight(std::max(FNavigatorView->minimumHeight(), 78 + kBarHeight));
    if (FNavigatorView->height() < 78 + kBarHeight) FNavigatorView->resize(std::max(FNavigatorView->width(), 210), 78 + kBarHeight);
    FNavigatorView->installEventFilter(new TNavigatorLayout(FNavigatorView, FPreview, FNavBar));
    FPreview->installEventFilter(new TPreviewPress(FPreview, FNavBar));

    FPreview->OnDrawImage = [this](QImage& img, int w, int h) {
        const auto* dw = qobject_cast<TDrawWindow*>(FWindow);
        const TPaper* p = dw ? dw->paper() : nullptr;
        const QImage pic = p ? paperPicture(*p) : QImage();
        if (pic.isNull() || w <= 0 || h <= 0) return;
        img = pic.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    FPreview->OnDisplayCenterChange = [this](int x, int y) {
        auto* dw = qobject_cast<TDrawWindow*>(FWindow);
        if (FNavigatorSync || !dw || !dw->paper()) return;
        FNavigatorSync = true;
        dw->applyZoomCentre(false, x, y);
        FNavigatorSync = false;
    };
}

void TToolForm::UpdateNavigatorView()
{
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
    FPreview->UpdatePreview(TPreviewControl::psModifyImage | TPreviewControl::psModifyBorder);
    followGrabber();
}
