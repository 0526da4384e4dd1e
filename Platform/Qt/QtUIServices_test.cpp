/*
 * Checks that the Qt alert reports which button was clicked, as its position in the request's
 * button list, and whether the suppression box was ticked. Before each blocking RunAlert call, a
 * polling timer is armed that finds the modal message box and clicks the button whose text
 * matches.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "Platform/Base/UIServices.h"
#include "Platform/Qt/GuiApplication.h"

namespace {

// Clicks the button named `text` of the modal alert once it is up (and ticks
// its suppression box when asked).
void AnswerAlertLater(const QString& text, bool suppress)
{
    auto* timer = new QTimer();
    // Polls every 10 ms until a QMessageBox is the active modal widget, because RunAlert only
    // shows it after this function has returned. The timer then stops and deletes itself, so each
    // call answers exactly one alert.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text, suppress] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        // The box is ticked before the click because the click ends the modal run.
        if (suppress && box->checkBox())
            box->checkBox()->setChecked(true);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                button->click();
    });
    timer->start(10);
}

TEST(QtAlerts, AnswerTheClickedButtonsIndexAndTheSuppressionBox)
{
    std::unique_ptr<vex::platform::UIServices> ui = vex::platform::MakeQtUIServices();
    const struct {
        const char* click;
        bool suppress;
        int index;
    } cases[] = {{"First", false, 0}, {"Third", true, 2}, {"Second", false, 1}};
    for (const auto& c : cases) {
        vex::platform::AlertRequest request;
        request.messageKey = "Something happened";
        request.buttonKeys = {"First", "Second", "Third"};
        request.warning = true;
        request.suppressionKey = "Do not ask again";
        // The click matches on the visible button text, so each case expects the keys to appear as
        // the labels; "Third" is third in buttonKeys and so answers 2.
        AnswerAlertLater(c.click, c.suppress);
        const vex::platform::AlertAnswer answer = ui->RunAlert(request);
        EXPECT_EQ(answer.button, c.index) << c.click;
        EXPECT_EQ(answer.suppressed, c.suppress) << c.click;
    }
}

}  // namespace
