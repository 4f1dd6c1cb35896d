// The dialogs of the colour filters: levels (with its histogram and its
// level track bars), brightness and contrast, colour balance,
// hue/saturation, posterization and two-level monochrome.
#pragma once

#include <array>
#include <functional>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "filters/dialogs/flt_win.h"

class CMaskData;

enum eHistogramType { HISTOGRAM_RGB = 0, HISTOGRAM_R, HISTOGRAM_G, HISTOGRAM_B, HISTOGRAM_Y };

// The weighted counts of the filter area (each pixel counts its selection
// weight times its opacity) and their picture, 258 x 102.
class CHistogram : public QWidget {
    Q_OBJECT
public:
    explicit CHistogram(QWidget* parent = nullptr);
    // Counts src inside r (layer coordinates) and redraws; false when there
    // is no source or mask or r is empty (the tables are then empty).
    bool SetParams(const TMTC* src, TPoint ofs, const CMaskData* mask, const sRect& r);
    // The work image, layer offset, mask and filter rectangle of a core.
    bool SetParams(const CFlt4Core& core);
    void SetHistogramType(eHistogramType t);

    std::array<std::array<float, 256>, 4> HistogramTable{};  // red, green, blue, luminance
    std::array<float, 4> FMax{};
    float FSum = 0;
    std::array<int32_t, 4> FLevels{};
    std::array<int32_t, 4> FMinColor{255, 255, 255, 255};
    std::array<int32_t, 4> FMaxColor{};
    eHistogramType FType = HISTOGRAM_RGB;
    QImage ViewTC;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void count(const TMTC* src, TPoint ofs, const CMaskData* mask, const sRect& r);
    void redraw();
    void drawTable(int k, QRgb colour, bool multiply);
};

enum TLevelsTrackbarType { ltInput, ltOutput };
enum TLevelsChannel { lcRGB, lcRed, lcGreen, lcBlue };
enum TLevelsTrackbarPart { ltpMin = 0, ltpMax = 1, ltpMid = 2, ltpNone = 3 };

// The three-handle input track and the two-handle output track of levels.
class TLevelsTrackbar : public QWidget {
    Q_OBJECT
public:
    explicit TLevelsTrackbar(QWidget* parent = nullptr);
    TLevelsTrackbarType TrackbarType = ltInput;
    void SetChannel(TLevelsChannel c);
    float Position(TLevelsTrackbarPart part) const { return FPositions[part]; }
    // Held within 0..1; a changed value redraws and reports.
    void SetPosition(TLevelsTrackbarPart part, float value);
    TLevelsTrackbarPart ChangePart() const { return FChangePart; }
    std::array<QWidget*, 3> FocusControls{};  // min, max, mid
    std::function<void(TLevelsTrackbar*)> OnChange;
    // The x of a handle's centre, for tests that drag it.
    int handleX(TLevelsTrackbarPart part) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void dragTo(int x);
    TLevelsChannel FChannel = lcRGB;
    std::array<float, 3> FPositions{0.0f, 1.0f, 0.5f};
    TLevelsTrackbarPart FDown = ltpNone;
    TLevelsTrackbarPart FChangePart = ltpNone;
};

class TFormLevels4 : public TFormFilter, public TFormFilterRec<sFltObj6> {
    Q_OBJECT
public:
    explicit TFormLevels4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj6, kFltObj6Len)

    QComboBox* CmbC;
    QGroupBox* GroupBoxC;
    CHistogram* HistogramI;
    QLabel* LabelI;
    QLabel* LabelO;
    fltWin::SNumRow IMin, IMid, IMax, OMin, OMax;  // number and edit only
    TLevelsTrackbar* TrackI;
    TLevelsTrackbar* TrackO;
    QCheckBox* ChkL;
    QPushButton* ButtonD;
    QPushButton* ButtonA;

    void CmbCChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(&FCurParam); }
    void reset();
    void autoRange();
    void tracksFollow();
};

class TFormBrightnessContrast4 : public TFormFilter, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormBrightnessContrast4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow B, C;
    QCheckBox* ChkL;
    QPushButton* ButtonD;
};

class TFormGamma4 : public TFormFilter, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormGamma4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow R, G, B;
    QCheckBox* ChkS;
    QPushButton* ButtonD;
};

class TFormHueSaturation4 : public TFormFilter, public TFormFilterRec<sFltObj4> {
    Q_OBJECT
public:
    explicit TFormHueSaturation4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj4, kFltObj4Len)

    fltWin::SNumRow H, S, L;
    QCheckBox* ChkM;
    QCheckBox* ChkL;
    QPushButton* ButtonD;
};

class TFormPosterize4 : public TFormFilterPreview, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormPosterize4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow L;
};

class TFormThreshold4 : public TFormFilter, public TFormFilterRec<sFltObj2> {
    Q_OBJECT
public:
    explicit TFormThreshold4(QWidget* parent = nullptr);
    LORVANE_FILTER_DIALOG_SLOTS(sFltObj2, kFltObj2Len)

    fltWin::SNumRow T;
    CHistogram* HistogramY;
    QPushButton* ButtonD;
    QPushButton* ButtonA;
};

namespace Levels4 {
bool executeDialog(sFltObj6& rec, CFlt4Core& core);
}
namespace BrightnessContrast4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace Gamma4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace HueSaturation4 {
bool executeDialog(sFltObj4& rec, CFlt4Core& core);
}
namespace Posterize4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
namespace Threshold4 {
bool executeDialog(sFltObj2& rec, CFlt4Core& core);
}
