// What the translator and poem page tests share about the word sheet: the process's
// dictionary client over the sample dictionary, a word search whose translation
// endpoint is a loopback server, and helpers to read and close the open sheet.
#pragma once

#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/build_abstract_word.h"
#include "lib/text_translator/bottom_sheet.h"
#include "packages/router/root_navigator.h"
#include "packages/supabase/supabase_client.h"
#include "tests/support/test_support.h"
#include "tests/unit/search/loopback_http_server.h"

#include <QDir>
#include <QTest>

namespace word_sheet_test {

inline void useSampleDictionary(const QString &fileName)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(fileName);
    {
        backend::dictionary::DictionaryDatabase db(path);
        db.begin();
        backend::dictionary::loadSampleDictionaries(db);
        db.commit();
        db.reindex();
    }
    supabase::SupabaseClient::initialize(QStringLiteral("local:") + path, QStringLiteral("anon"));
}

// The word search of the root, translating through the loopback server.
inline std::unique_ptr<SearchWordBloc> searchThrough(const LoopbackHttpServer &server)
{
    translation::WebTranslationSettings settings;
    settings.baseUrl = QUrl(server.baseUrl());
    settings.timeout = std::chrono::milliseconds(3000);
    return std::make_unique<SearchWordBloc>(makeSupabaseSearchQueries(), std::make_shared<translation::WebTranslationClient>(settings));
}

inline BottomSheetWord *openSheet(router::RootNavigator *navigator)
{
    router::Route *top = navigator->top();
    if (!top || top->kind() != router::RouteKind::BottomSheet)
        return nullptr;
    return top->content() ? top->content()->findChild<BottomSheetWord *>() : nullptr;
}

// The headwords a tab lists, building every row of its lazy list in turn.
inline QStringList headwords(BottomSheetWord *sheet, int tab)
{
    QStringList words;
    LazyListView *list = sheet->list(tab);
    if (!list)
        return words;
    for (int row = 0; row < list->rowCount(); ++row) {
        list->scrollToRow(row);
        QCoreApplication::processEvents();
        if (auto *card = qobject_cast<BuildWordWidget *>(list->widgetAt(row)))
            words << card->card()->word();
    }
    return words;
}

// Closes the sheet with a click on the dimmed barrier above it.
inline void tapOutside(router::RootNavigator *navigator)
{
    QWidget *barrier = navigator->top()->content()->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(barrier->width() / 2, 10));
}

// Drags the sheet holding the word sheet down from its handle by `distance`.
inline void dragDown(BottomSheetWord *word, int distance)
{
    QWidget *sheet = word;
    while (sheet->parentWidget() && !sheet->inherits("DraggableSheet"))
        sheet = sheet->parentWidget();
    const QPoint start(sheet->width() / 2, 6);
    QTest::mousePress(sheet, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, distance)), sheet->mapToGlobal(QPointF(start + QPoint(0, distance))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &move);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, distance));
}

} // namespace word_sheet_test
