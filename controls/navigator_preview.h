// TPreviewControl: the navigator. A reduced picture of the active document
// with the outline of what the document window shows (the view frame),
// turned with the view. A left drag moves the view's centre; a drag with Alt
// or with the right button turns the view; such a click that turns nothing
// puts the rotation back to 0. The control never renders the document: it
// asks its owner through OnDrawImage and reports the user's changes through
// OnDisplayCenterChange and OnDisplayRotationChange.
#pragma once

#include <array>
#include <functional>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class TPreviewControl : public QWidget {
    Q_OBJECT
public:
    enum TPreviewState : unsigned { psModifyImage = 1, psModifyBorder = 2 };

    explicit TPreviewControl(QWidget* parent = nullptr);

    QObject* Window() const { return FWindow; }
    void SetWindow(QObject* AWindow);
    void SetClientSize(QSize s);
    void SetDisplaySize(QSize s);
    void SetForceSize(QSize s);
    void SetUseForce(bool on);
    void SetDisplayCenter(QPoint p);
    void SetDisplayScale(float v);
    void SetDisplayRotation(float v);
    void UpdatePreview(unsigned AState);

    QSize ClientSize() const { return FClientSize; }
    QSize DisplaySize() const { return FDisplaySize; }
    QSize ForceSize() const { return FForceSize; }
    bool UseForce() const { return FUseForce; }
    QPoint DisplayCenter() const { return FDisplayCenter; }
    float DisplayScale() const { return FDisplayScale; }
    float DisplayRotation() const { return FDisplayRotation; }
    float Rate() const { return FRate; }
    QRect PreviewRect() const { return FPreviewRect; }
    QRect GetInnerRect() const { return FPreviewRect.adjusted(2, 2, -2, -2); }
    int GetInnerWidth() const { return FPreviewRect.width() - 4; }
    int GetInnerHeight() const { return FPreviewRect.height() - 4; }
    const std::array<QPointF, 4>& BorderCorners() const { return FBorder; }
    const QImage& Image() const { return FImage; }

    bool FReverseMove = false;
    bool FCounterRotate = true;
    QColor FBorderColor;

    // (preview image, width, height): the owner draws the document.
    std::function<void(QImage&, int, int)> OnDrawImage;
    std::function<void(int, int)> OnDisplayCenterChange;
    std::function<void(float)> OnDisplayRotationChange;
    // The preview rectangle moved (the owner renders anew).
    std::function<void()> OnResize;

    QPoint PointToCenter(QPoint p) const;
    float PointToAngle(QPoint p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool UpdatePreviewRect();
    void UpdateBorder();
    void previewRectChanged();
    bool takesMouse(QPoint p) const;

    QPointer<QObject> FWindow;  // a document window, which can close
    QImage FImage;
    QImage FPreview;
    QSize FClientSize{0, 0};
    QSize FDisplaySize{0, 0};
    QPoint FDisplayCenter{0, 0};
    float FDisplayScale = 1.0f;
    float FDisplayRotation = 0.0f;
    float FDisplayCos = 1.0f, FDisplaySin = 0.0f;
    QRect FPreviewRect;
    float FBorderRate = 1.0f;
    float FRate = 1.0f;
    unsigned FState = 0;
    std::array<QPointF, 4> FBorder{};
    bool FDragMove = false, FDragRotate = false, FDraged = false;
    Qt::MouseButton FRotateButton = Qt::NoButton;
    QPoint FLastPosition;
    float FLastRotation = 0.0f;
    bool FUseForce = false;
    QSize FForceSize{32, 32};
};
