// Shown in place of the application when start-up fails: which step and why.
#pragma once

#include <QWidget>

namespace app { class StartupError; }

class StartupErrorView : public QWidget {
    Q_OBJECT
public:
    explicit StartupErrorView(const app::StartupError &error, QWidget *parent = nullptr);
};
