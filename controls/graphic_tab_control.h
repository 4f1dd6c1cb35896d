// An owner-drawn strip of overlapping tabs in a sunken frame. Beside the
// picture a hidden hit map of the same size records which tab owns each
// pixel, so a press selects exactly the tab visible under the pointer however
// the tabs overlap (tab indexes are therefore limited to 0..255).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "raster/memory_graphic.h"

class TGraphicTabObject {
public:
    // The pictures at k device pixels to a logical pixel.
    explicit TGraphicTabObject(const QString& ACaption, int k = 1);
    void Render(int k);
    // The size in logical pixels.
    int Width() const { return FImages[0].GetPrepared() ? FImages[0].FWidth / FRatio : 0; }
    int Height() const { return FImages[0].GetPrepared() ? FImages[0].FHeight / FRatio : 0; }

    QString FCaption;
    TMemoryGraphic FImages[2];  // inactive, active
    int FRatio = 1;
    bool FDisplay = true;
    int FLeft = 0;
};

class TCustomGraphicTabControl : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCustomGraphicTabControl* Sender)>;
    explicit TCustomGraphicTabControl(QWidget* parent = nullptr);

    // The new index, or -1 when the strip is full.
    virtual int AddTab(const QString& ACaption);
    int RemoveTab(int AIndex);
    bool IsValidIndex(int AIndex) const { return AIndex >= 0 && AIndex < int(FItems.size()); }
    int Count() const { return int(FItems.size()); }
    const TGraphicTabObject& Tab(int i) const { return *FItems[size_t(i)]; }
    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int value);
    // The tab index owning a client pixel, -1 where no tab is.
    int HitTest(int X, int Y) const;
    // The picture in device pixels, Ratio() of them to a logical pixel.
    const TMemoryGraphic& Image() const { return FImage; }
    int Ratio() const { return FRatio; }
    void Redraw();

    TNotifyEvent OnChange;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutTabs();
    void resizeImages();
    void drawTab(int index, int y);

    std::vector<std::unique_ptr<TGraphicTabObject>> FItems;
    TMemoryGraphic FImage;
    TMemoryGraphic FTabHit;
    int FRatio = 1;
    int FActiveIndex = 0;
};

class TGraphicTabControl : public TCustomGraphicTabControl {
    Q_OBJECT
public:
    using TCustomGraphicTabControl::TCustomGraphicTabControl;
};
