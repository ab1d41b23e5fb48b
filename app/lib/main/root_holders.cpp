#include "lib/main/my_app.h"

// The root state holders, in their lookup order. Each is made with its plain
// constructor the first time a screen looks it up and then lives until the process
// ends. One line per holder, e.g.:
//   registry.provide<TarkunWordBloc>();
void provideRootHolders(bloc::ProviderRegistry &registry)
{
    (void)registry;
}
