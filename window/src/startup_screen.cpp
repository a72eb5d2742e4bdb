/*
 * Builds the waiting screen: a logo, a line of text and a bar that fills again and again. The bar
 * measures no real progress; an endless animation drives its value, so it moves only while the
 * event loop runs.
 */
#include "window/startup_screen.hpp"

#include "window/layout.hpp"
#include "window/theme.hpp"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace dalmiro::window {
namespace {

constexpr int kLogoSize = 120;
// The style sheet rounds the startup bar by 4 px, half of this height, which makes its ends half
// circles. Change the two together.
constexpr int kBarHeight = 8;
constexpr int kAnimationMs = 1000;

}  // namespace

StartupScreen::StartupScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startup_screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    QVBoxLayout* column = column_of(this);
    // This stretch and the equal one after the bar share the spare height, which keeps the content
    // centred vertically.
    column->addStretch(1);

    // The icon travels inside the program: it shows wherever the program is run from.
    logo_ = new QLabel;
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setPixmap(QPixmap(QStringLiteral(":/images/icon.png"))
                         .scaled(kLogoSize, kLogoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo_->setFixedSize(kLogoSize, kLogoSize);
    stack(column, logo_, {0, 20, 0, 20}, false);

    stack(column, label(QStringLiteral("Por favor espere un momento."), helvetica(12), "wait"), {}, false);

    bar_ = window::bar(kBarHeight, "startup_bar");
    bar_->setFixedWidth(300);
    stack(column, bar_, {0, 20, 0, 20}, false);
    column->addStretch(1);

    // Parented to the bar, so it is destroyed with it and needs no member to hold it.
    auto* animation = new QPropertyAnimation(bar_, "value", bar_);
    animation->setStartValue(0);
    animation->setEndValue(kBarScale);
    animation->setDuration(kAnimationMs);
    animation->setLoopCount(-1);
    animation->start();
}

}  // namespace dalmiro::window
