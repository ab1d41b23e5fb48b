// The social links card: the entries of socialMediaList() in rows of three equal cells;
// "Contact" opens a new e-mail, "Website" the web site, any other the about page.
#pragma once

#include "lib/settings/models/social_media.h"

#include <QList>
#include <QWidget>

class QSvgRenderer;

class SocialMediaButton : public QWidget {
    Q_OBJECT
public:
    explicit SocialMediaButton(SocialMedia media, QWidget *parent = nullptr);

    const SocialMedia &media() const { return m_media; }
    static void tap(const SocialMedia &media);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SocialMedia m_media;
    QSvgRenderer *m_icon;
};

class SocialMediaCard : public QWidget {
    Q_OBJECT
public:
    explicit SocialMediaCard(QWidget *parent = nullptr);
    const QList<SocialMediaButton *> &buttons() const { return m_buttons; }

private:
    QList<SocialMediaButton *> m_buttons;
};
