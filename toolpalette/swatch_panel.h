// The palette's swatch panel: the swatch list over the palette's swatch set
// and its new and delete buttons. Picking a swatch makes it the colour of the
// colour cells' active part; the new button (or a click on the list's empty
// area) adds the current colour. Colours move by dragging: a swatch dropped on
// a colour cell sets the square it lands on, a cell's colour dropped on the
// list is inserted where it lands, a swatch dropped on the new button is
// copied to the end and on the delete button deleted.
#pragma once

#include <cstdint>

#include <QWidget>

#include "raster/colour.h"

class QPoint;
class TColorPanel;
class TSwatchListView;
class TzBGlyphButton;
class TzBListView;

class TSwatchPanel : public QWidget {
    Q_OBJECT
public:
    TSwatchPanel(TColorPanel& colors, QWidget* parent = nullptr);
    ~TSwatchPanel() override;

    void FLstSwtChangeIndex();
    void FLstSwtPutItem(TColor32& AColor);
    void FLstSwtStartDrag();
    void FLstSwtEndDrag();
    void FBtnSwtNewClick();
    bool FBtnSwtNewDragOver(TzBListView* Source);
    void FBtnSwtNewDragDrop(TzBListView* Source);
    bool FBtnSwtDelDragOver(TzBListView* Source);
    void FBtnSwtDelDragDrop(TzBListView* Source);
    // A colour (0x00RRGGBB) dropped at a screen point: inserted where it
    // lands when that is on the list; false elsewhere.
    bool DropColor(const QPoint& global, TColor32 rgb);

    TSwatchListView* FLstSwt = nullptr;
    TzBGlyphButton* FBtnSwtNew = nullptr;
    TzBGlyphButton* FBtnSwtDel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TColorPanel& FColors;
    bool FOwnChange = false;  // the panel itself changes the list: no colour back
};
