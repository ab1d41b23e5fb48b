// Static helpers shared by the screens: snack-bar messages, HTML text, the palochka.
#pragma once

#include <QString>

enum class _SnackType { error, success, info };

// What the root snack-bar host does; the host attaches itself to
// Globals::scaffoldMessengerKey when the root is built.
class SnackBarHost {
public:
    virtual ~SnackBarHost() = default;
    // Dismisses the snack bar shown now (if any) and shows this one for 3 seconds.
    virtual void showAppSnackBar(const QString &text, _SnackType type) = 0;
};

class Utils {
public:
    Utils() = delete;

    static constexpr int kSnackBarMilliseconds = 3000;

    // Never fail: without a snack-bar host they show nothing.
    static void showError(const QString &text) { _showAppSnackBar(text, _SnackType::error); }
    static void showSuccess(const QString &text) { _showAppSnackBar(text, _SnackType::success); }
    static void showInfo(const QString &text) { _showAppSnackBar(text, _SnackType::info); }
    static void showNoInternetConnectionSnackbar();

    // Each tag and each entity becomes one blank.
    static QString stripHtmlIfNeeded(const QString &text);
    // The text of an HTML fragment: tags go and entities are decoded, twice over (so an
    // escaped tag in the source is removed as well).
    static QString parseHtmlString(const QString &html);
    // "l", "I", "|" and "1" become the palochka letter U+04C0.
    static QString placePalotchkInString(const QString &text);
    // The same for a search query, except that a query whose letters besides "l" and
    // "I" are all Latin (and there is at least one) stays as typed: "milk" is a word of
    // another language, to be translated; "кIант", "lI|1" and "1990" get the palochka.
    static QString placePalotchkInQuery(const QString &text);
    // A query as the search field and the word sheet send it: the rule above, then
    // every blank (U+0020) removed.
    static QString searchQuery(const QString &text);
    // Removes a leading "https://"; any other text comes back unchanged.
    static QString removeHttps(const QString &link);

private:
    static void _showAppSnackBar(const QString &text, _SnackType type);
};
