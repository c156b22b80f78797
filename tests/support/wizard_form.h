// A small wizard form and resource root, written into a temporary folder for the window tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qor_test {

struct FormOptions {
    // From 0 to 4, since page_items indexes the table of four pages without a check.
    int pages = 4;                 // pages of the stack; the widgets of the pages left out go too
    bool stack = true;             // false: every widget sits in the dialog's own layout
    // Written as it stands into currentIndex, and unused when stack is false.
    int current_page = 0;          // the page the form is saved on
    QSet<QString> without;         // object names left out
    // The class written here also decides which properties the widget gets.
    QMap<QString, QString> kinds;  // object name (stackedWidget too) -> the class written instead
    QString folder_text;           // lineEdit_install's text
    bool accepted = false;         // checkBox_conditions ticked
    QString form_terms = QStringLiteral("Terms from the form.");
    QString form_picture_text = QStringLiteral("picture from the form");
};

inline const char* const TEST_FORM_TITLE = "Test Wizard";

namespace detail {

struct WidgetEntry {
    const char* class_name;
    const char* name;
};

// The outer index is the page number, and the inner order is the order of the widgets in the
// layout.
inline const std::vector<std::vector<WidgetEntry>>& page_widgets() {
    static const std::vector<std::vector<WidgetEntry>> pages = {
        {{"QLabel", "label_hello"}, {"QPushButton", "btn_next_0"}},
        {{"QTextEdit", "textEdit_conditions"},
         {"QCheckBox", "checkBox_conditions"},
         {"QPushButton", "btn_back_1"},
         {"QPushButton", "btn_next_1"}},
        {{"QLineEdit", "lineEdit_install"},
         {"QPushButton", "btn_to_change"},
         {"QPushButton", "btn_back_2"},
         {"QPushButton", "btn_next_2"}},
        {{"QLabel", "label_cd"}, {"QPushButton", "btn_exit_3"}},
    };
    return pages;
}

inline QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Both values go in through one arg call, so a "%1" inside the text stays text instead of being
// taken for a place to fill.
inline QString string_property(const char* property, const QString& value) {
    return QStringLiteral("<property name=\"%1\"><string>%2</string></property>")
        .arg(QLatin1String(property), escaped(value));
}

// Only the properties that the written class has, so the loader stays quiet.
inline QString widget_properties(const QString& class_name, const QString& name, const FormOptions& options) {
    // The order of the tests matters: the class written decides first what is possible, then the
    // object name picks the text.
    if (class_name == "QTextEdit") return string_property("plainText", options.form_terms);
    const bool text_holder = class_name == "QLineEdit" || class_name == "QLabel";
    // Comes before the label cases, so that lineEdit_install written as a QLabel still shows
    // folder_text. Further down it would get its own name as text, as it does not start with
    // "label_".
    if (name == "lineEdit_install" && text_holder) return string_property("text", options.folder_text);
    if (class_name == "QCheckBox") {
        return string_property("text", "I accept") +
               QStringLiteral("<property name=\"checked\"><bool>%1</bool></property>")
                   .arg(options.accepted ? "true" : "false");
    }
    // With the default classes this catches label_hello and label_cd. A QLabel written in place of
    // another widget, such as btn_to_change, falls through to the next case and shows its object
    // name.
    if (class_name == "QLabel" && name.startsWith("label_")) {
        return string_property("text", options.form_picture_text);
    }
    if (class_name == "QLabel" || class_name == "QPushButton" || class_name == "QRadioButton") {
        return string_property("text", name);
    }
    // Other classes get no properties, and neither does a QLineEdit under a name other than
    // lineEdit_install.
    return {};
}

inline QString widget_item(const WidgetEntry& entry, const FormOptions& options) {
    const QString name = QString::fromLatin1(entry.name);
    // Looked up by object name, with the table's class as the default when kinds has no entry.
    const QString class_name = options.kinds.value(name, QString::fromLatin1(entry.class_name));
    return QStringLiteral("<item><widget class=\"%1\" name=\"%2\">%3</widget></item>\n")
        .arg(class_name, name, widget_properties(class_name, name, options));
}

inline QString page_items(int page, const FormOptions& options) {
    QString items;
    for (const WidgetEntry& entry : page_widgets()[page]) {
        // Leaves out the whole item, so the layout keeps no gap for it.
        if (!options.without.contains(QString::fromLatin1(entry.name))) items += widget_item(entry, options);
    }
    return items;
}

}  // namespace detail

// Builds the form from the inside out: widgets into pages, pages into the stack, and that into the
// dialog's layout. Without a stack the widgets' items go straight into that layout, page after
// page.
inline QString form_xml(const FormOptions& options) {
    QString body;
    if (options.stack) {
        QString pages;
        for (int page = 0; page < options.pages; ++page) {
            // The first arg fills both places marked %1, so page 2 becomes page_2 with
            // layout_page_2. The items go in last, because a later arg would also replace place
            // markers inside their texts.
            pages += QStringLiteral(
                         "<widget class=\"QWidget\" name=\"page_%1\">"
                         "<layout class=\"QVBoxLayout\" name=\"layout_page_%1\">\n%2</layout></widget>\n")
                         .arg(page)
                         .arg(detail::page_items(page, options));
        }
        // The pages are again the last value filled in, for the same reason. The name
        // stackedWidget stays even when kinds changes its class.
        body =
            QStringLiteral(
                "<item><widget class=\"%1\" name=\"stackedWidget\">"
                "<property name=\"currentIndex\"><number>%2</number></property>\n%3</widget></item>\n")
                .arg(options.kinds.value(QStringLiteral("stackedWidget"), QStringLiteral("QStackedWidget")))
                .arg(options.current_page)
                .arg(pages);
    } else {
        for (int page = 0; page < options.pages; ++page) body += detail::page_items(page, options);
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
               "<class>InstallerWindow</class>\n<widget class=\"QDialog\" name=\"InstallerWindow\">\n"
               "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>480</width><height>320</height>"
               "</rect></property>\n%1\n"
               "<layout class=\"QVBoxLayout\" name=\"layout_top\">\n%2</layout>\n</widget>\n"
               "<resources/>\n<connections/>\n</ui>\n")
        .arg(detail::string_property("windowTitle", TEST_FORM_TITLE), body);
}

// A resource root of its own in a fresh temporary folder: ui/, icons/, info/.
class ResourceRoot {
public:
    // The folders must exist before the form is written, as write_file makes none. With default
    // options the form has all four pages.
    explicit ResourceRoot(const FormOptions& options = {}) {
        if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
        for (const char* sub : {"ui", "icons", "info"}) make_folder(sub);
        write_file("ui/qor_installer.ui", form_xml(options).toUtf8());
    }

    std::filesystem::path path() const { return std::filesystem::path(folder_.path().toStdString()); }
    std::filesystem::path ui_path() const { return path() / "ui" / "qor_installer.ui"; }

    // Replaces an existing file. The path is relative to the root, and its folder must already be
    // there.
    void write_file(const QString& relative, const QByteArray& bytes) const {
        QFile file(folder_.filePath(relative));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write " + relative.toStdString());
        }
    }

    // mkpath also makes missing parents and succeeds when the folder already exists.
    void make_folder(const QString& relative) const {
        if (!QDir(folder_.path()).mkpath(relative))
            throw std::runtime_error("cannot make " + relative.toStdString());
    }

    // A small PNG of one colour.
    void write_picture(const QString& relative, QColor colour = Qt::darkCyan) const {
        // A new QImage starts with undefined pixels, so fill has to set them all before saving.
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(colour);
        // The format is named, so the file is a PNG whatever its suffix says.
        if (!picture.save(folder_.filePath(relative), "PNG")) {
            throw std::runtime_error("cannot save " + relative.toStdString());
        }
    }

private:
    // Deletes the folder with its content on destruction, so the paths handed out are good only
    // while this object lives. It cannot be copied, and so neither can ResourceRoot.
    QTemporaryDir folder_;
};

}  // namespace qor_test
