#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

#include "model/swarm.h"
#include "pace_timer.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rivuly {

class PictureSurface;
class ToggleButton;

// The program's one window. It owns the swarm for its whole life, lays out
// the controls at fixed places over the water photograph, and wires their
// events to the swarm and the renderer. Every widget carries its control's
// name as its objectName.
class Form1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 713;
    static constexpr int kClientHeight = 627;

    // Makes the controls and runs Load, so the swarm is ready before the
    // window is shown; no tick runs before the event loop does.
    explicit Form1(QWidget* parent = nullptr);

    const Swarm& State() const { return swarm_; }

    // For tools that measure the running window: told, after each Timer1
    // event, how long its tick and its frame took. Unset, no clock is read.
    using TickTimes = std::function<void(std::chrono::nanoseconds tick, std::chrono::nanoseconds frame)>;
    void SetTickObserver(TickTimes observer) { tickObserver_ = std::move(observer); }

protected:
    void paintEvent(QPaintEvent* event) override;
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
};

} // namespace rivuly
