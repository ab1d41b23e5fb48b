#include "lib/main/my_app.h"

#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/poems/bloc/poem_bloc.h"

// The root state holders, in their lookup order. Each is made with its plain
// constructor the first time a screen looks it up and then lives until the process
// ends. One line per holder, e.g.:
//   registry.provide<TarkunWordBloc>();
void provideRootHolders(bloc::ProviderRegistry &registry)
{
    registry.provide<TarkunWordBloc>();
    registry.provide<DunhaverWordBloc>();
    registry.provide<SearchWordBloc>();
    registry.provide<CustomWordBloc>();
    registry.provide<ThemeCubit>();
    registry.provide<TabBloc>();
    registry.provide<OrlevantBloc>();
    registry.provide<ProverbBloc>();
    registry.provide<PoemBloc>();
}
