/*
 * Loads a dialog from a form file and finds its label and bar by object name; the setters do
 * nothing when a widget is missing. Close events and Escape are both held back, so that neither
 * ends the dialog while the installation runs.
 */
#include "progress_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "form_loader.h"

namespace qor {

ProgressDialog::ProgressDialog(const QString& ui_path, QWidget* parent) : QDialog(parent) {
    load_form_into(this, ui_path);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    // Set after the form, so that no modality of the form's own can weaken it.
    setWindowModality(Qt::ApplicationModal);
    label_info = findChild<QLabel*>(QStringLiteral("label_info"));
    progress = findChild<QProgressBar*>(QStringLiteral("progressBar_QORInstaller"));
    // The label carries all text.
    if (progress != nullptr) progress->setTextVisible(false);
}

void ProgressDialog::set_text(const QString& txt) {
    if (label_info != nullptr) label_info->setText(txt);
}

void ProgressDialog::set_value(int v) {
    if (progress != nullptr) progress->setValue(v);
}

void ProgressDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

// QDialog answers Escape with reject(), which would end the dialog, so that key stops here and
// other keys go on to the base class.
void ProgressDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qor
