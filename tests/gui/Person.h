#pragma once
// Someone in front of the window, for the tests that walk a person's path:
// the real dialogs come up (message boxes, questions, file and folder
// dialogs) and are answered as a person would, by reading the dialog on top,
// typing into it and clicking its buttons. The person takes a moment to read
// each one; a dialog that comes up over the one being read (so that it could
// not be answered) is noted, as is any dialog nobody expected.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace morvek::testing {

// What a person sees of a dialog: its title and its text.
struct SeenDialog {
    std::string title;
    std::string text;
};

inline std::string Plain(QString text)
{
    return text.remove(QLatin1Char('&')).toStdString();
}

// The text a dialog shows: a message box's text, else its labels'.
inline std::string TextOf(QWidget* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->text().toStdString();
    std::string text;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            text += (text.empty() ? "" : "\n") + label->text().toStdString();
    return text;
}

inline QAbstractButton* ButtonNamed(QWidget* dialog, const std::string& caption)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && Plain(button->text()) == caption)
            return button;
    return nullptr;
}

// Clicks the button with this caption (mnemonics aside), as with the mouse.
inline void Click(QWidget* dialog, const std::string& caption)
{
    QAbstractButton* button = ButtonNamed(dialog, caption);
    if (!button) {
        ADD_FAILURE() << "no button \"" << caption << "\" in \"" << dialog->windowTitle().toStdString() << "\"";
        if (auto* plain = qobject_cast<QDialog*>(dialog))
            plain->reject();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Ticks a check box of the dialog by its caption.
inline void Tick(QWidget* dialog, const std::string& caption)
{
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (Plain(box->text()) == caption) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            return;
        }
    ADD_FAILURE() << "no check box \"" << caption << "\"";
}

// Picks the file type (0-based) in a file dialog with the keyboard, then
// types the name into its name field and presses Enter.
inline void TypeIntoFileDialog(QWidget* dialog, const std::string& name, int fileType = -1)
{
    if (fileType >= 0) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < fileType; ++i)
            QTest::keyClick(types, Qt::Key_Down);
    }
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromStdString(name));
    QTest::keyClick(field, Qt::Key_Return);
}

class Person final : public QObject {
public:
    using Answer = std::function<void(QWidget* dialog)>;

    // `readMs` is how long each dialog is looked at before it is answered.
    explicit Person(int readMs = 150) : readMs_(readMs)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(10);
    }
    ~Person() override
    {
        for (const Step& step : steps_)
            ADD_FAILURE() << "the dialog \"" << step.title << "\" never came up";
    }

    // The next dialog must be titled `title`; `answer` answers it.
    Person& Then(const std::string& title, Answer answer)
    {
        steps_.push_back({title, std::move(answer)});
        return *this;
    }
    // The same answer for the next `times` dialogs with this title.
    Person& Each(const std::string& title, int times, const Answer& answer)
    {
        for (int i = 0; i < times; ++i)
            Then(title, answer);
        return *this;
    }

    // Runs the event loop until every expected dialog has been answered and
    // closed, or `ms` have passed.
    bool WaitUntilDone(int ms = 10000)
    {
        QElapsedTimer waited;
        waited.start();
        while ((!steps_.empty() || reading_) && waited.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return steps_.empty() && !reading_;
    }

    const std::vector<SeenDialog>& Seen() const { return seen_; }

private:
    struct Step {
        std::string title;
        Answer answer;
    };

    void Look()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (reading_) {
            if (top != reading_ && reading_->isVisible() && !covered_) {
                ADD_FAILURE() << "\"" << Plain(reading_->windowTitle()) << "\" was covered by \""
                              << (top ? Plain(top->windowTitle()) : std::string("nothing")) << "\" while being read";
                covered_ = true;
            }
            if (!reading_->isVisible()) {
                reading_ = nullptr;
                return;
            }
            if (readFor_.elapsed() < readMs_ || answered_)
                return;
            answered_ = true;
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step.answer(reading_);
            return;
        }
        if (!top || !top->isVisible() || top == lastAnswered_)
            return;
        // A progress dialog is no question: it is left to run.
        if (top->objectName() == QLatin1String("ExtractionProgress"))
            return;
        seen_.push_back({Plain(top->windowTitle()), TextOf(top)});
        if (steps_.empty() || Plain(top->windowTitle()) != steps_.front().title) {
            ADD_FAILURE() << "unexpected dialog \"" << seen_.back().title << "\": " << seen_.back().text
                          << (steps_.empty() ? std::string() : " (expected \"" + steps_.front().title + "\")");
            if (auto* plain = qobject_cast<QDialog*>(top))
                plain->reject();
            return;
        }
        reading_ = top;
        lastAnswered_ = top;
        answered_ = false;
        covered_ = false;
        readFor_.start();
    }

    QTimer timer_;
    int readMs_;
    std::deque<Step> steps_;
    std::vector<SeenDialog> seen_;
    QPointer<QWidget> reading_;
    QPointer<QWidget> lastAnswered_;
    QElapsedTimer readFor_;
    bool answered_ = false;
    bool covered_ = false;  // told once per dialog
};

}  // namespace morvek::testing
