// The progress window on a plain QDialog: title line, second line, a bar and
// the per-cent figure of progDlg::CProgressModel, client area 272 x 88,
// centred on its owner, repainted at once on every change. The shell
// installs QtProgressDlgOpener (progDlg::install) with the main window.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>
#include <utility>

#include "document/progress_dlg.h"
#include "recording/progress_model.h"

class QLabel;
class QProgressBar;

namespace platform {

class QtProgressDlg : public QDialog {
public:
    // versionCaption: what an empty caption shows (the main window's
    // version caption); empty: the application's name.
    explicit QtProgressDlg(QWidget* owner, QString versionCaption = {});

    void setCaption(const QString& text);
    void setMsg1(const std::string& text);
    void setMsg2(const std::string& text);
    void start(int32_t steps, int32_t value);
    void reset(int32_t steps, int32_t value);
    int32_t setStep(int32_t v);
    int32_t incStep(int32_t d) { return setStep(m_model.value + d); }
    int32_t getPercent() const { return m_model.getPercent(); }

    QLabel* label1() const { return m_label1; }
    QLabel* label2() const { return m_label2; }
    QLabel* label3() const { return m_label3; }
    QProgressBar* bar() const { return m_bar; }

private:
    void showModel();
    QString m_versionCaption;
    progDlg::CProgressModel m_model;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QProgressBar* m_bar;
};

class QtProgressDlgOpener : public progDlg::IProgressDlgOpener {
public:
    QtProgressDlgOpener(QWidget* owner, std::string versionCaption)
        : m_owner(owner), m_versionCaption(std::move(versionCaption))
    {
    }
    std::unique_ptr<progDlg::TProgressDlg> open(int32_t steps, const std::string& title,
                                                const std::string& msg) override;

private:
    QPointer<QWidget> m_owner;
    std::string m_versionCaption;
};

}  // namespace platform
