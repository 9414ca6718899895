#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "model/swarm.h"
#include "pace_timer.h"
#include "wake_up.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rivuly {

class PictureSurface;
class ToggleButton;

class TickRunner;

// The program's one window. It owns the swarm for its whole life, lays out
// the controls at fixed places over the water photograph, and wires their
// events to the swarm and the renderer. Every widget carries its control's
// name as its objectName.
//
// A tick's work runs on the worker threads (TickRunner) while the window's
// thread goes on with input, repaints and the window manager. An event that
// changes the swarm or a toggle the tick reads is taken between ticks, in
// the order the events came: at once when no tick is under way, else as
// that tick ends. So the swarm goes through exactly the states a program
// that handled its events between ticks on one thread would. A control
// shows its own change at once.
class Form1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 713;
    static constexpr int kClientHeight = 627;

    // Makes the controls and runs Load, so the swarm is ready before the
    // window is shown; no tick runs before the event loop does.
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The swarm with every event so far taken: the tick under way, if any,
    // is waited for and ended first.
    const Swarm& State();

    // For tools that measure the running window: told, as each tick ends,
    // how long its pass and its frame took on the workers.
    using TickTimes = std::function<void(std::chrono::nanoseconds tick, std::chrono::nanoseconds frame)>;
    void SetTickObserver(TickTimes observer) { tickObserver_ = std::move(observer); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Shows the controls' tooltips beside what they explain.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeControls();
    void SetTabOrder();
    void Connect();

    void Load();
    void Command1Click();
    void BBClick(int wall);
    void TxtChange(const QString& text);
    void Txt2Change(const QString& text);
    void PicMouseDown();
    void PicMouseMove(float x, float y);
    void PicMouseUp();
    void Timer1Timer();

    // Runs `change` to the swarm or to the toggles the tick reads now, or
    // as the tick under way ends, after the changes that came before it.
    void Take(std::function<void()> change);
    // Takes what the ended tick left, shows its frame and lets the next
    // tick come; nothing when no tick is under way.
    void EndTick();
    // No tick from now on; the tick under way is abandoned.
    void StopTicks();

    // Marks the field refused, saying why, or gives it back its usual look.
    // The count field keeps the mark only while its text would still be
    // refused; the jitter field is judged at every edit.
    void ShowCountReading(CountReading reading, const QString& text);
    void ShowNoiseReading(NoiseReading reading, const QString& text);
    static QString CountTip();
    static QString NoiseTip();

    // The area, in global coordinates, that the tooltip of `control`
    // explains: the whole ring for a wall toggle and its label.
    QRect Explained(const QWidget* control) const;

    Swarm swarm_;
    bool pinFirst_ = false; // B1 and B2 as the ticks read them
    bool threeD_ = false;
    std::vector<std::function<void()>> waiting_; // changes that came during the tick under way
    QPixmap water_;
    TickTimes tickObserver_;
    bool countRefused_ = false;  // txt shows a refusal
    bool firstLookShown_ = false; // the first show has given the native window its background
    bool firstLookSet_ = false;   // that background is still set

    PictureSurface* PIC = nullptr;
    QPushButton* Command1 = nullptr; // makes a fresh swarm
    QLabel* Label1 = nullptr;        // caption of txt
    QLineEdit* txt = nullptr;        // swimmer count, read by Command1
    QLabel* Label2 = nullptr;        // caption of txt2
    QLineEdit* txt2 = nullptr;       // jitter, a tenth of its reading
    ToggleButton* B1 = nullptr;      // pins swimmer 1 to its home
    ToggleButton* B2 = nullptr;      // the 3D look
    std::array<ToggleButton*, 4> BB{}; // wall toggles, indexed by Wall: BB(1) to BB(4)
    QLabel* Label3 = nullptr;        // caption of the wall ring
    PaceTimer Timer1{kTickPeriod, this}; // drives the animation
    WakeUp tickEnded_{this};             // posted by the workers as a tick ends
    std::unique_ptr<TickRunner> runner_;   // over swarm_ and PIC's surface
};

} // namespace rivuly
