// TDropDownMenu: the 11 x 11 arrow button that opens its pop-up menu right
// below itself; TPathLabel: a file path shortened in the middle when too
// long, with a trailing "*" while the file has unsaved changes.
#pragma once

#include <functional>

#include <QLabel>
#include <QWidget>

#include "raster/appearance_math.h"

class QFontMetrics;
class QMenu;

class TDropDownMenu : public QWidget {
    Q_OBJECT
public:
    explicit TDropDownMenu(QWidget* parent = nullptr);
    void Popup();
    Appearance::TGlyphState GlyphState() const { return FGlyphState; }
    bool Down() const { return FDown; }
    QMenu* PopupMenu = nullptr;
    Appearance::TGlyphState FGlyphState = Appearance::gsNone;
    bool FDown = false;
    // Shows the menu at a screen point and returns when it closes; tests replace it.
    std::function<void(QMenu*, const QPoint&)> ShowMenu;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
};

class TPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPathLabel(QWidget* parent = nullptr);
    void SetPath(const QString& path);
    void SetModified(bool value);
    const QString& Path() const { return FPath; }
    bool Modified() const { return FModified; }
    // The caption: the path, then "*" when modified.
    QString Caption() const { return FModified ? FPath + "*" : FPath; }
    // The caption as drawn: a path too long for the label loses the end of
    // its folder part, never the file name.
    QString ShownText() const;
    static QString elidePath(const QString& path, const QFontMetrics& fm, int width);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString FPath;
    bool FModified = false;
};
