#include "form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <string>

#include "application.h"
#include "fonts.h"
#include "picture_surface.h"
#include "push_button.h"
#include "refusals.h"
#include "tick_runner.h"
#include "tips.h"
#include "toggle_button.h"
#include "x11_window.h"

namespace rivuly {

namespace {

// Caption point sizes.
constexpr double kRestartPoints = 12;
constexpr double kLabelPoints = 9.75;
constexpr double kPinPoints = 8.25;
constexpr double kThreeDPoints = 24;
constexpr double kWallPoints = 9.75;
constexpr double kRingLabelPoints = 8.25;

const QColor kRingLabelText(255, 255, 0); // yellow, 0x0000FFFF

struct WallText {
    const char* name;
    const char* tip;
};

// Indexed by Wall; translated where they are used.
constexpr std::array<WallText, 4> kWallTexts{{
    {QT_TRANSLATE_NOOP("rivuly::Form1", "Верхняя стенка"),
     QT_TRANSLATE_NOOP("rivuly::Form1", "Верхняя стенка. Нажата: юркуны отскакивают от неё обратно. "
                                        "Отжата: проходят насквозь и появляются у нижнего края.")},
    {QT_TRANSLATE_NOOP("rivuly::Form1", "Правая стенка"),
     QT_TRANSLATE_NOOP("rivuly::Form1", "Правая стенка. Нажата: юркуны отскакивают от неё обратно. "
                                        "Отжата: проходят насквозь и появляются у левого края.")},
    {QT_TRANSLATE_NOOP("rivuly::Form1", "Нижняя стенка"),
     QT_TRANSLATE_NOOP("rivuly::Form1", "Нижняя стенка. Нажата: юркуны отскакивают от неё обратно. "
                                        "Отжата: проходят насквозь и появляются у верхнего края.")},
    {QT_TRANSLATE_NOOP("rivuly::Form1", "Левая стенка"),
     QT_TRANSLATE_NOOP("rivuly::Form1", "Левая стенка. Нажата: юркуны отскакивают от неё обратно. "
                                        "Отжата: проходят насквозь и появляются у правого края.")},
}};

constexpr std::array<QRect, 4> kWallPlaces{{
    {648, 252, 45, 15}, // BB(1), the bar above the label
    {692, 268, 21, 20}, // BB(2), right of it, flush with the window's edge
    {648, 288, 45, 15}, // BB(3), the bar below
    {628, 268, 21, 19}, // BB(4), left of it
}};

// The ring of wall toggles around Label3.
QRect WallRing() { return kWallPlaces[0] | kWallPlaces[1] | kWallPlaces[2] | kWallPlaces[3]; }

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect place, const QString& accessibleName,
              const QString& tip) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    widget->setAccessibleName(accessibleName);
    widget->setToolTip(tip);
    return widget;
}

// Sets a caption font, condensed where the face is too wide for the box.
void SetCaptionFont(QWidget* widget, const QString& caption, double points, int width, bool wrapped) {
    widget->setFont(CondensedToFit(CaptionFont(points), caption, width, wrapped));
}

void SetCaptionFont(QLabel* label, double points) {
    SetCaptionFont(label, label->text(), points, label->width(), false);
}

void SetCaptionFont(ToggleButton* toggle, double points) {
    SetCaptionFont(toggle, toggle->text(), points, toggle->CaptionRect().width(), true);
}

// Tints a field whose text was refused and says why in its tooltip, or
// gives it back its usual look and tooltip. An `announced` refusal opens its
// tooltip at once; a refusal that goes takes its open tooltip with it.
void MarkField(QLineEdit* field, bool refused, const QString& tip, const QRect& explained, bool announced) {
    const bool wasRefused = !field->accessibleDescription().isEmpty();
    if (wasRefused && !refused && TipShownFor(field)) HideTip();
    // Where not refused the palette sets no colour of its own: the field
    // follows the window's.
    field->setPalette(refused ? RefusedLook(QPalette()) : QPalette());
    field->setToolTip(tip);
    field->setAccessibleDescription(refused ? tip : QString());
    if (refused && announced && field->isVisible()) ShowTip(field, tip, explained);
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), water_(QStringLiteral(":/water.jpg")) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ривулы"));
    setWindowIcon(TapIcon());
    setAccessibleName(QStringLiteral("Ривулы"));
    resize(kClientWidth, kClientHeight);
    Timer1.setObjectName(QStringLiteral("Timer1"));

    MakeControls();
    SetTabOrder();
    Connect();

    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->toolTip().isEmpty()) control->installEventFilter(this);
    }

    // Told on a worker; the window's thread ends the tick in its own time.
    connect(&tickEnded_, &WakeUp::Woken, this, &Form1::EndTick);
    runner_ = std::make_unique<TickRunner>(swarm_, PIC->Surface(), [this] { tickEnded_.Post(); });
    // However the program ends (a close, a destroyed window), it computes
    // nothing more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Form1::StopTicks);

    Timer1.Start(); // on from the window's creation; its first tick waits for the event loop
    Load();
}

Form1::~Form1() { StopTicks(); }

const Swarm& Form1::State() {
    EndTick();
    return swarm_;
}

QString Form1::CountTip() { return tr("Число юркунов, от 2 до 32767. Применяется кнопкой «Заново»."); }

QString Form1::NoiseTip() {
    return tr("Разброс: случайная добавка к скорости каждого юркуна, десятая часть числа. Применяется сразу.");
}

void Form1::MakeControls() {
    // The water has no tooltip, which would cover the animation; its
    // description is for assistive tools.
    PIC = Place(new PictureSurface(water_.toImage(), this), "PIC", {0, 0, 625, 625}, tr("Поле с роем юркунов"),
                QString());
    PIC->setAccessibleDescription(tr("Рой юркунов. Зажмите кнопку мыши и ведите указатель: первый юркун "
                                     "пойдёт за ним и потянет за собой ближайших."));
    PIC->setFocusPolicy(Qt::StrongFocus);

    Command1 = Place(new PushButton(QStringLiteral("Заново"), this), "Command1", {628, 4, 85, 57}, tr("Заново"),
                     tr("Создать рой заново: число юркунов берётся из поля «Кол-во»."));
    SetCaptionFont(Command1, Command1->text(), kRestartPoints, Command1->width(), false);

    Label1 = Place(new QLabel(QStringLiteral("Кол-во"), this), "Label1", {628, 64, 85, 17}, tr("Кол-во"),
                   tr("Число юркунов для кнопки «Заново»"));
    txt = Place(new QLineEdit(QStringLiteral("100"), this), "txt", {628, 80, 85, 21}, tr("Количество юркунов"),
                CountTip());
    Label2 = Place(new QLabel(QStringLiteral("Rnd"), this), "Label2", {628, 104, 85, 17}, tr("Rnd"),
                   tr("Разброс скорости юркунов"));
    txt2 = Place(new QLineEdit(QStringLiteral("4"), this), "txt2", {628, 120, 85, 21}, tr("Разброс скорости"),
                 NoiseTip());
    for (QLabel* label : {Label1, Label2}) {
        SetCaptionFont(label, kLabelPoints);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Button);
        label->setForegroundRole(QPalette::ButtonText);
    }
    for (QLineEdit* field : {txt, txt2}) {
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(std::numeric_limits<int>::max());
    }

    B1 = Place(new ToggleButton(QStringLiteral("Застопорить первого юркуна"), this), "B1", {628, 148, 85, 49},
               tr("Застопорить первого юркуна"),
               tr("Нажата: первый юркун стоит на своём месте. Отжата: он плавает вместе со всеми."));
    SetCaptionFont(B1, kPinPoints);
    B2 = Place(new ToggleButton(QStringLiteral("3D"), this), "B2", {628, 200, 85, 37}, tr("Объёмный вид"),
               tr("3D. Нажата: хвосты с чёрной тенью и средней линией. Отжата: плоские хвосты."));
    SetCaptionFont(B2, kThreeDPoints);

    for (int wall = 0; wall < 4; ++wall) {
        const std::string name = "BB(" + std::to_string(wall + 1) + ")";
        BB[wall] = Place(new ToggleButton(QString(), this), name.c_str(), kWallPlaces[wall],
                         tr(kWallTexts[wall].name), tr(kWallTexts[wall].tip));
        SetCaptionFont(BB[wall], kWallPoints);
        BB[wall]->setFocusPolicy(Qt::ClickFocus); // no tab stop; a click still flips it
    }

    Label3 = Place(new QLabel(QStringLiteral("БЛОК"), this), "Label3", {652, 272, 33, 13}, tr("БЛОК"),
                   tr("Стенки поля: нажатая кнопка вокруг надписи закрывает свою сторону, "
                      "отжатая пропускает насквозь."));
    SetCaptionFont(Label3, kRingLabelPoints);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette yellow = Label3->palette();
    yellow.setColor(QPalette::WindowText, kRingLabelText);
    Label3->setPalette(yellow); // no background of its own: the photograph shows behind it
}

void Form1::SetTabOrder() {
    setTabOrder(PIC, Command1);
    setTabOrder(Command1, txt);
    setTabOrder(txt, txt2);
    setTabOrder(txt2, B1);
    setTabOrder(B1, B2);
    PIC->setFocus();
}

void Form1::Connect() {
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1Click);
    for (int wall = 0; wall < 4; ++wall) {
        connect(BB[wall], &QPushButton::clicked, this, [this, wall] { BBClick(wall); });
    }
    // The pin and the 3D look are read by the ticks, from the values the
    // toggles had when the tick before ended.
    connect(B1, &QAbstractButton::toggled, this, [this](bool on) { Take([this, on] { pinFirst_ = on; }); });
    connect(B2, &QAbstractButton::toggled, this, [this](bool on) { Take([this, on] { threeD_ = on; }); });
    // Only the count field's look follows its edits; the count itself
    // waits for Command1.
    connect(txt, &QLineEdit::textChanged, this, &Form1::TxtChange);
    // Connected after the initial text is set, so "4" raises no change.
    connect(txt2, &QLineEdit::textChanged, this, &Form1::Txt2Change);
    connect(PIC, &PictureSurface::MouseDown, this, &Form1::PicMouseDown);
    connect(PIC, &PictureSurface::MouseMove, this, &Form1::PicMouseMove);
    connect(PIC, &PictureSurface::MouseUp, this, &Form1::PicMouseUp);
    connect(&Timer1, &PaceTimer::Timer, this, &Form1::Timer1Timer);
}

void Form1::paintEvent(QPaintEvent*) {
    // The photograph at its natural size from the top-left corner; beyond it
    // the window's own background shows.
    QPainter painter(this);
    painter.drawPixmap(0, 0, water_);
    if (firstLookSet_) {
        // Once this paint is on the screen, the server's fill would only
        // show stale pixels at later exposures.
        firstLookSet_ = false;
        QTimer::singleShot(0, this, [this] { ClearWindowBackground(this); });
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    StopTicks();
    QWidget::closeEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && !firstLookShown_) {
        // The native window exists and is not mapped yet: its first look,
        // as the first paint will draw it, becomes its background.
        firstLookShown_ = true;
        // Drawn straight in the X server's pixel format: grab() gives a
        // pixmap of another, whose conversion Qt would share out over its
        // thread pool for a single image.
        QImage look(size() * devicePixelRatio(), QImage::Format_RGB32);
        look.setDevicePixelRatio(devicePixelRatio());
        render(&look);
        SetWindowBackground(this, look);
        firstLookSet_ = true;
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* control = static_cast<QWidget*>(watched);
        if (!control->toolTip().isEmpty()) {
            ShowTip(control, control->toolTip(), Explained(control));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect Form1::Explained(const QWidget* control) const {
    const bool ring = control == Label3 || std::find(BB.begin(), BB.end(), control) != BB.end();
    const QRect area = ring ? WallRing() : control->geometry();
    return {mapToGlobal(area.topLeft()), area.size()};
}

void Form1::Load() { ShowCountReading(swarm_.Load(txt->text().toStdString()), txt->text()); }

void Form1::Command1Click() {
    const QString text = txt->text();
    ShowCountReading(ReadCount(text.toStdString()), text);
    Take([this, text] { swarm_.Rebuild(text.toStdString()); });
}

void Form1::BBClick(int wall) {
    Take([this, wall, blocked = BB[wall]->isChecked()] { swarm_.Blocked[wall] = blocked; });
}

void Form1::TxtChange(const QString& text) {
    if (!countRefused_) return;
    const CountReading reading = ReadCount(text);
    if (reading == CountReading::kAccepted) {
        countRefused_ = false;
        MarkField(txt, false, CountTip(), Explained(txt), false);
    } else {
        MarkField(txt, true, CountRefusal(text), Explained(txt), false);
    }
}

void Form1::Txt2Change(const QString& text) {
    ShowNoiseReading(ReadNoise(text.toStdString()), text);
    Take([this, text] { swarm_.SetNoise(text.toStdString()); });
}

void Form1::PicMouseDown() {
    Take([this] { swarm_.Pressed = true; });
}

void Form1::PicMouseMove(float x, float y) {
    Take([this, x, y] {
        swarm_.MouseX = x;
        swarm_.MouseY = y;
    });
}

void Form1::PicMouseUp() {
    Take([this] { swarm_.Pressed = false; });
}

void Form1::Timer1Timer() {
    if (runner_->Start(pinFirst_, threeD_)) Timer1.Hold();
}

void Form1::Take(std::function<void()> change) {
    if (runner_->Busy()) waiting_.push_back(std::move(change));
    else change();
}

void Form1::EndTick() {
    if (!runner_->Collect()) return;
    if (runner_->Stopped()) return;
    if (tickObserver_) tickObserver_(runner_->LastTimes().tick, runner_->LastTimes().frame);
    for (const std::function<void()>& change : waiting_) change();
    waiting_.clear();
    // Only the picture is repainted, and of it only what the frame changed.
    PIC->ShowChanges();
    Timer1.Release();
}

void Form1::StopTicks() {
    Timer1.Stop();
    runner_->Stop();
    waiting_.clear();
}

void Form1::ShowCountReading(CountReading reading, const QString& text) {
    countRefused_ = reading != CountReading::kAccepted;
    MarkField(txt, countRefused_, countRefused_ ? CountRefusal(text) : CountTip(), Explained(txt), true);
}

void Form1::ShowNoiseReading(NoiseReading reading, const QString& text) {
    const bool refused = reading != NoiseReading::kAccepted;
    MarkField(txt2, refused, refused ? NoiseRefusal(text) : NoiseTip(), Explained(txt2), true);
}

} // namespace rivuly
