// The general options card: one painted tile per entry of generalOptions(), thin grey
// dividers between them; a tap runs the entry's action.
#pragma once

#include "lib/settings/models/general_option.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QSvgRenderer;
class QVariantAnimation;

class GeneralOptionCard : public QWidget {
    Q_OBJECT
public:
    GeneralOptionCard(std::function<void()> onTap, QString icon, QString title, std::optional<QString> subtitle, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const std::optional<QString> &subtitle() const { return m_subtitle; }
    // The subtitle as painted: at most two lines, the second cut with an ellipsis.
    QStringList subtitleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;

    std::function<void()> m_onTap;
    QString m_title;
    std::optional<QString> m_subtitle;
    QSvgRenderer *m_icon;
    QVariantAnimation *m_fade;
    double m_iconOpacity = 0;
};

class GeneralCard : public QWidget {
    Q_OBJECT
public:
    explicit GeneralCard(QWidget *parent = nullptr);

    const QList<GeneralOptionCard *> &tiles() const { return m_tiles; }

    // The action of an entry type.
    static void runOption(GeneralOptionType type);

protected:
    // Another account may have signed in while the card was out of sight.
    void showEvent(QShowEvent *event) override;

private:
    // One tile per entry for the user signed in now.
    void populate();

    QList<GeneralOptionCard *> m_tiles;
    bool m_builtForAdmin = false;
};
