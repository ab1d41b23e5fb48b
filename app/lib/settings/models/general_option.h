// The entries of the settings' general options card, built once per run.
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class GeneralOptionType { adminPanel, followUs, rateUs, inviteFriends };

struct GeneralOption {
    QString icon; // asset path
    QString title;
    GeneralOptionType type;
    std::optional<QString> subtitle;
    bool operator==(const GeneralOption &) const = default;
};

// The entries for an administrator or not, in the current interface language.
QList<GeneralOption> buildGeneralOptions(bool isAdmin);

// The entries for the user signed in now (the administrator entry while
// Globals::isAdmin holds), with the titles of the first use: the texts are made once, in
// the language of that moment, and kept for the run.
QList<GeneralOption> generalOptions();
// Forgets the list, as a new run would (tests).
void resetGeneralOptions();
