// The main window's timer and status bar: one tick every 250 ms (and on
// idle passes while the active window replays or shares its paper), the
// palette's views refreshed at most twice a second and never right after a
// stroke, and the texts of the seven status panels.
#include <QLabel>
#include <QMdiArea>
#include <QTimer>

#include "brush/tablet.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"

void TMainForm::Timer1Timer()
{
    if (bDestroying) return;
    timerTick();
    mainDocs::animateAllWindows(*this);
}

void TMainForm::timerTick()
{
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists || !dw.paperReady || bDestroying) return;
    if (!dw.replaying && dw.stroking) return;
    mainDocs::replayStep(*this);
    refreshPalette();
    outputStatus();
    FPanels[stiTabletEnabled]->setText(QString::fromStdString(
        mainStatus::tabletEnabledText(Ftablet && Ftablet->isEnable() && Ftablet->isOpened())));
}

void TMainForm::refreshPalette()
{
    const std::uint32_t now = timeGetTime();
    if (!(now > m_thenPreview + 500)) return;
    m_thenPreview = now;
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists) return;
    if (dw.networkMode) {
        if (now > m_lastStroke + 1000) mainDocs::refreshPaletteViews(*this, false);
        return;
    }
    // Not within half a second of a stroke's begin or end, so drawing stays quick.
    if (!dw.replaying && now <= m_lastStroke + 500) return;
    mainDocs::refreshPaletteViews(*this, true);
}

void TMainForm::UpdateEnable(bool)
{
    if (!Timer1->isActive()) Timer1->start();
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    fastUpdt = dw.exists && (dw.replaying || dw.networkMode);
    // The idle work is a zero-interval timer running only while there is work.
    if (fastUpdt && !FIdle->isActive()) FIdle->start();
    if (!fastUpdt) FIdle->stop();
}

// ---------------------------------------------------------------- status bar

QLabel* TMainForm::statusPanel(eStatusItem sti) const { return sti < zbStatusItemCount ? FPanels[sti] : nullptr; }

QString TMainForm::statusText(eStatusItem sti) const
{
    const QLabel* l = statusPanel(sti);
    return l ? l->text() : QString();
}

void TMainForm::outputStatusText(const std::string& str, eStatusItem sti)
{
    if (QLabel* l = statusPanel(sti)) l->setText(QString::fromStdString(str));
}

void TMainForm::outputStatusZoom(float percent) { outputStatusText(mainStatus::zoomText(percent), stiZoom); }
void TMainForm::outputStatusRot(float deg) { outputStatusText(mainStatus::rotText(deg), stiRot); }
void TMainForm::outputStatusReso(int w, int h) { outputStatusText(mainStatus::resoText(w, h), stiReso); }

void TMainForm::outputStatusMemory(TStatusType t, std::uint64_t bytes)
{
    outputStatusText(mainStatus::memoryText(mainStatus::memoryLabel(t), bytes), stiReso);
}

void TMainForm::outputStatusTabletType(std::uint32_t d)
{
    outputStatusText(mainStatus::tabletTypeText(d), stiTabletType);
}

void TMainForm::outputStatusTabletMode(bool b) { outputStatusText(mainStatus::tabletModeText(b), stiTabletMode); }

void TMainForm::outputStatus()
{
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists) {
        outputStatusText({}, stiReso);
        return;
    }
    switch (FStatusType) {
    case stSize: outputStatusReso(dw.width, dw.height); break;
    case stAll: outputStatusMemory(stAll, dw.memAll); break;
    case stLayer: outputStatusMemory(stLayer, dw.memLayer); break;
    case stUndo: outputStatusMemory(stUndo, dw.memUndo); break;
    }
}
