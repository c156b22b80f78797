// The window that follows one installation: a status text and a progress bar from the
// progress form. It cannot be closed by the user; the installation closes it with done(0).
#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;

namespace qor {

class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    // Builds the dialog hidden, from the form at ui_path; a form that cannot be loaded
    // raises the form loader's error.
    explicit ProgressDialog(const QString& ui_path, QWidget* parent = nullptr);

    void set_text(const QString& txt);
    void set_value(int v);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // The form's widgets, or null when the form has none of that name; set once by the
    // constructor.
    QLabel* label_info = nullptr;
    QProgressBar* progress = nullptr;
};

}  // namespace qor
