// The installer's four-page wizard: welcome, terms, installation folder, finished.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>

#include "form_widget.h"
#include "transfer.h"

class QAbstractButton;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTextEdit;

namespace qor {

// Asks the user for a folder; answers it, or an empty text when the user cancels.
using FolderChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& start_dir)>;

// Runs one installation; installer_run unless a test puts its own server in.
using Installation = std::function<void(QWidget* parent_window, const std::filesystem::path& install_dir,
                                        const CancelPredicate& should_cancel)>;

// QFileDialog::getExistingDirectory with its default options.
QString ask_existing_directory(QWidget* parent, const QString& caption, const QString& start_dir);

// Every widget comes from the form, loaded into the window itself, and is optional.
class InstallerWindow : public QDialog {
    Q_OBJECT

public:
    // Fails with the form loader's error, or when an object of the form bears an expected
    // name but lacks what the window uses of it.
    InstallerWindow(const std::filesystem::path& ui_path, const std::filesystem::path& project_root,
                    QWidget* parent = nullptr);

    void go_page(int idx);
    void load_images();
    void load_conditions_text();
    void set_default_install_path();
    void refresh_conditions_state();
    void on_next_conditions();
    void on_browse();
    bool _should_cancel() const;
    void _lock_install_ui(bool locked);
    void on_install_clicked();

    std::filesystem::path project_root;
    bool _installing = false;
    bool _cancelled = false;

    FormWidget<QStackedWidget> stacked;
    FormWidget<QAbstractButton> btn_next_0;
    FormWidget<QLabel> label_hello;
    FormWidget<QTextEdit> text_conditions;
    FormWidget<QCheckBox> checkbox_conditions;
    FormWidget<QAbstractButton> btn_next_1;
    FormWidget<QAbstractButton> btn_back_1;
    FormWidget<QLineEdit> line_install;
    FormWidget<QAbstractButton> btn_change;
    FormWidget<QAbstractButton> btn_next_2;
    FormWidget<QAbstractButton> btn_back_2;
    FormWidget<QLabel> label_cd;
    FormWidget<QAbstractButton> btn_exit_3;

    // The folder chooser behind on_browse; tests answer it themselves.
    FolderChooser choose_folder = ask_existing_directory;
    // The installation behind on_install_clicked.
    Installation run_installation;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void find_widgets();
    void connect_widgets();
    bool show_terms(const std::filesystem::path& candidate);
};

}  // namespace qor
