// The UI services on Qt's own dialogs.
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "Platform/Qt/GuiApplication.h"
#include "Platform/Qt/QtSupport.h"

namespace vex::platform {

namespace {

// An empty start folder opens the dialog in the user's home.
QString StartFolder(const PanelRequest& request)
{
    return request.startFolder.empty() ? QDir::homePath() : Q(request.startFolder);
}

QString Filter(const PanelRequest& request)
{
    if (request.extensions.empty())
        return {};
    QStringList patterns;
    for (const std::string& ext : request.extensions)
        patterns << "*." + Q(ext) << "*." + Q(ext).toUpper();
    return patterns.join(' ');
}

// Each panel builds its dialog on the stack and blocks in exec() until the user closes it.
class QtUIServices : public UIServices {
public:
    AlertAnswer RunAlert(const AlertRequest& request) override
    {
        const char* table = request.table.c_str();
        QMessageBox box(AsWidget(request.sheetParent));
        box.setObjectName("alert");
        box.setIcon(request.warning ? QMessageBox::Warning : QMessageBox::Information);
        // Only with an argument is the text forced to plain, and every "%@" in the looked-up
        // message is replaced by that argument.
        if (request.messageArgument.empty()) {
            box.setText(Local(table, request.messageKey));
        } else {
            box.setTextFormat(Qt::PlainText);
            box.setText(Local(table, request.messageKey).replace("%@", vex::platform::Q(request.messageArgument)));
        }
        if (!request.informativeKey.empty())
            box.setInformativeText(Local(table, request.informativeKey));
        // Buttons are added in key order, and the answer's index refers to that order.
        std::vector<QPushButton*> buttons;
        for (const std::string& key : request.buttonKeys)
            buttons.push_back(box.addButton(Local(table, key), QMessageBox::ActionRole));
        // Without keys there is a single OK button, so buttons.front() always exists for the
        // default.
        if (buttons.empty())
            buttons.push_back(box.addButton(QMessageBox::Ok));
        box.setDefaultButton(buttons.front());
        QCheckBox* suppress = nullptr;
        if (!request.suppressionKey.empty()) {
            // The message box takes ownership of the check box, which is why it is created with
            // new and not deleted here.
            suppress = new QCheckBox(Local(table, request.suppressionKey));
            box.setCheckBox(suppress);
        }
        // Modal to the parent window when there is one, otherwise to the whole application.
        box.setWindowModality(request.sheetParent ? Qt::WindowModal : Qt::ApplicationModal);
        box.exec();
        AlertAnswer answer;
        // When the box is closed without one of these buttons, answer.button keeps the default
        // value of AlertAnswer.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                answer.button = static_cast<int>(i);
        answer.suppressed = suppress && suppress->isChecked();
        return answer;
    }

    std::vector<std::string> RunOpenPanel(const PanelRequest& request) override
    {
        QFileDialog dialog(AsWidget(request.parent), Title(request), StartFolder(request), Filter(request));
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        std::vector<std::string> chosen;
        // A cancelled dialog answers an empty list.
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& path : dialog.selectedFiles())
                chosen.push_back(S(path));
        return chosen;
    }

    std::optional<std::string> RunSavePanel(const PanelRequest& request) override
    {
        QFileDialog dialog(AsWidget(request.parent), Title(request), StartFolder(request), Filter(request));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!request.fileName.empty())
            dialog.selectFile(Q(request.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return S(dialog.selectedFiles().front());
    }

    std::optional<std::string> RunFolderPanel(const PanelRequest& request) override
    {
        QFileDialog dialog(AsWidget(request.parent), Title(request), StartFolder(request));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The message key, looked up in "AlertLocal", replaces the dialog's "Look in" label.
        if (!request.messageKey.empty())
            dialog.setLabelText(QFileDialog::LookIn, Local("AlertLocal", request.messageKey));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // Chosen names are kept as they are (':' is a legal character here).
        return S(dialog.selectedFiles().front());
    }

    std::optional<std::string> RunColourPanel(const std::string& initial, WindowHandle parent) override
    {
        QColorDialog dialog(QColor(Q(initial)), AsWidget(parent));
        // m_colour points at the dialog only while exec() runs, so CloseColourPanel can close it
        // from outside; QPointer also turns null if the dialog goes away.
        m_colour = &dialog;
        const bool ok = dialog.exec() == QDialog::Accepted;
        m_colour = nullptr;
        if (!ok)
            return std::nullopt;
        // The colour comes back as "#RRGGBB" in upper case, e.g. "#00FF00".
        return S(dialog.selectedColor().name(QColor::HexRgb).toUpper());
    }

    void CloseColourPanel() override
    {
        // With no colour dialog open this does nothing.
        if (m_colour)
            m_colour->reject();
    }

    bool OpenInWorkspace(const std::string& pathOrAddress) override { return OpenWithXdgOpen(pathOrAddress); }

private:
    static QString Title(const PanelRequest& request)
    {
        // An empty title key gives an empty title, leaving Qt's own default.
        return request.titleKey.empty() ? QString() : Local("AlertLocal", request.titleKey);
    }

    QPointer<QColorDialog> m_colour;
};

}  // namespace

// Each call makes a new, independent instance.
std::unique_ptr<UIServices> MakeQtUIServices() { return std::make_unique<QtUIServices>(); }

}  // namespace vex::platform
