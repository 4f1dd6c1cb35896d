// The palette's mask panel: the mask list of the bound document and the
// buttons that make and delete masks through the main window's commands.
#pragma once

#include <QWidget>

class TMaskListView;
class TToolForm;
class TzBGlyphButton;
class TzBListView;

class TMaskPanel : public QWidget {
    Q_OBJECT
public:
    TMaskPanel(TToolForm& form, QWidget* parent = nullptr);

    void UpdateMaskView();
    void UpdateMaskView(int32_t AIndex);
    void BtnMskNewClick(QObject* Sender);
    void BtnMskDelClick(QObject* Sender);
    bool FBtnMskNewDragOver(TzBListView* Source);
    void FBtnMskNewDragDrop(TzBListView* Source);
    bool FBtnMskDelDragOver(TzBListView* Source);
    void FBtnMskDelDragDrop(TzBListView* Source);

    TMaskListView* FLstMask = nullptr;
    TzBGlyphButton* FBtnMskNew = nullptr;
    TzBGlyphButton* FBtnMskDel = nullptr;

private:
    bool Accepting() const;

    TToolForm& FForm;
};
