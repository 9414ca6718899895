#pragma once

#include <QImage>
#include <QRasterWindow>

#include <functional>

namespace rivuly::saver {

// The saver's own window, for trying it out: resizable, F11 or a double
// click for full screen and back, Esc or closing it to end.
class OwnWindow : public QRasterWindow {
    Q_OBJECT

public:
    explicit OwnWindow(const QImage& picture);

    std::function<void(QSize)> Resized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ToggleFullScreen();

    const QImage& picture_; // the saver's, always the window's size
};

} // namespace rivuly::saver
