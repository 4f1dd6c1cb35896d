// The colour-range dialog: colours are picked from a zoomable view of the
// active layer or the displayed picture, or from the reduced result
// preview beside it; each has a tolerance and adds to or takes from the
// selection. The result preview and the document window show the
// selection as the tolerance changes (half a second after the last
// change). On OK the command computes the coverage at full size and makes
// it the active mask as one recorded, undoable edit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "controls/base_forms.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"
#include "filters/dialogs/flt_win.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "recording/status_records.h"

class CLayerData;
class TDrawWindow;
class TFlowImage;

enum ePicMode : int32_t { modeNomal = 0, modePlus = 1, modeMinus = 2 };

// The source view: the paper area of the active layer or of the displayed
// picture, chosen by its own list.
class TPreviewLayer : public TPreviewFrame {
    Q_OBJECT
public:
    explicit TPreviewLayer(QWidget* parent = nullptr);

    QLabel* Label2;
    QComboBox* ComboBox1;
    int32_t FDisp = 0;
    TDrawWindow* DrawWindow = nullptr;

    bool Attach(TDrawWindow* dw, TFlowImage* flow, int32_t idx);
    int32_t GetImageWidth() const override;
    int32_t GetImageHeight() const override;
    void DrawViewTC() override;
    // The unscaled piece the view shows, and where it lies in the view.
    const TMTC& sourceCrop() const { return FSrcTC; }
};

class TFormColorMask : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormColorMask(QWidget* parent = nullptr);
    ~TFormColorMask() override;

    void SetParams(TDrawWindow* dw, TFlowImage* flow, int32_t idx, CLayerData* ld);
    // The record and the dialog's own list (valid while the dialog lives).
    void GetParameter(SColorMask& param, const SPicCol*& col) const;
    void UpdatePreview();
    // A picked colour, by the current pick mode.
    void pickColor(uint32_t bgra);
    void ValueChange(QObject* sender);
    void Timer1Timer();
    void ButtonResetClick();
    void ButtonOKClick() override;
    void RadioGroupMClick(int item);
    void ComboBoxSChange();

    int32_t listCount() const { return int32_t(m_param.cnt); }
    const SPicCol& entry(int32_t i) const { return m_picCol[size_t(i)]; }
    ePicMode picMode() const { return m_PicMode; }
    bool moveMode() const { return isMoveMode; }
    const TChannel& previewChannel() const { return m_alphaCh; }
    const TMTC& previewImage() const { return m_PreTC; }
    QRect resultPreviewRect() const;

    TPreviewLayer* PreviewLayer1;
    QWidget* PreviewS;
    QLabel* LabelS;
    QComboBox* ComboBoxS;
    QGroupBox* RadioGroupM;
    std::array<QRadioButton*, 4> RadioM{};
    QPushButton* ButtonReset;
    QGroupBox* GroupBoxC;
    QLabel* LabelC;
    QWidget* PreviewC;
    QLabel* LabelM;
    QLabel* LabelV;
    QLabel* LabelR;
    TGraphicTrackbar* TrackR;
    TNumEdit* EditR;
    TNumMngr NumR;
    QTimer* Timer1;

    // The settle time of range changes; replaceable for tests.
    static std::function<uint32_t()> tickSource;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followModifiers(Qt::KeyboardModifiers m);
    void resetList();
    void drawResultPreview();
    void drawSwatch(uint32_t bgra);
    void buildSource();
    void updateCursor(QWidget* over);

    TDrawWindow* m_dw = nullptr;
    TFlowImage* m_flow = nullptr;
    int32_t m_index = -1;
    CLayerData* m_ld = nullptr;
    uint32_t LastTime = 0;
    bool isMoveMode = false;
    TMTC m_SrcVMTC;
    TChannel m_alphaCh;
    TMTC m_PreTC;
    TMTC m_PicTC;
    int32_t m_prew = 192, m_preh = 192;
    sBox m_copybox{};
    sBox m_box{};
    SColorMask m_param{};
    std::array<SPicCol, 256> m_picCol{};
    ePicMode m_PicMode = modeNomal;
    bool m_update = false, m_updateAll = false, UpdateValue = false;
};

namespace ColorMask {

using TShowModal = std::function<int(QDialog*)>;

// The command: the edit gate, a selection that meets the layer, the
// dialog, then the full-size run recorded on the active mask.
bool doSelectColorRange(TDrawWindow& w, const TShowModal& show);

}  // namespace ColorMask
