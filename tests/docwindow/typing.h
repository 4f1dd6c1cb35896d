// Typing into a field as a user does: keys for Latin text, the input
// method's commit for Japanese.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace dwtest {

// Text as an input method commits it (how Japanese reaches a field).
inline void commitText(QWidget* edit, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

// The field's text replaced by typed keys, then Tab to leave it.
inline void typeInto(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

}  // namespace dwtest
