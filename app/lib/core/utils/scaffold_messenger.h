// The root snack-bar host: its content fills it and one floating snack bar at a time
// shows above the content's bottom edge for three seconds.
#pragma once

#include "lib/core/utils/utils.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QFrame>
class QLabel;
class QVBoxLayout;

class ScaffoldMessenger : public QWidget, public SnackBarHost {
    Q_OBJECT
public:
    explicit ScaffoldMessenger(QWidget *parent = nullptr);
    ~ScaffoldMessenger() override;

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void showAppSnackBar(const QString &text, _SnackType type) override;
    void hideCurrentSnackBar();
    // The snack bar shown now, null when none.
    QFrame *currentSnackBar() const { return m_snack; }

    // Accent colours; the theme may change them. Error has no palette role of its own.
    static QColor accentFor(_SnackType type, const QPalette &palette, const QColor &error);

    // How high above the bottom edge a one-line snack bar in this font reaches (the gap
    // below it included): what a page keeps clear of it stays in sight while one shows.
    static int floatingRoom(const QFont &font);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSnackBar();

    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QFrame> m_snack;
    QTimer m_timer;
};
