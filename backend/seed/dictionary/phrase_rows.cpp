// Sample rows of the set expressions and the proverbs.
#include "backend/seed/dictionary/dictionary_seed.h"

namespace backend::dictionary::seed {

// Nineteen set expressions, one per line, each with seven "|"-separated fields in loadRows's
// column order: word, translation, example, synonym, antonym, translation_fr, translation_en. They
// get ids 1 to 19 in line order. The synonym and antonym fields hold another row's headword; for
// example, the two бехк rows name each other as antonyms. Empty fields become null, and a "|"
// inside any text would break the field count and fail the seed.
const char *const kExpressionRows = R"(дог доха|огорчаться, расстраиваться|Цуьнан дог доьхна.|дог лаза|дог хьасто|se chagriner|to be upset
дог хьасто|радовать, доставлять радость||||réjouir|to gladden
дог лаза|переживать, сочувствовать||||compatir|to feel for someone
дог ца догӀу|не хочется, нет желания||||ne pas avoir envie|to be unwilling
дош дала|дать слово, пообещать||||donner sa parole|to give one's word
дош латто|сдержать слово||||tenir parole|to keep one's word
куьг дала|подать руку; помочь||||tendre la main|to lend a hand
бӀаьрг тоха|взглянуть; присмотреть||||jeter un coup d'œil|to glance at
корта хьовзо|морочить голову||||embrouiller|to confuse
цӀе яккха|прославиться, заслужить имя||||se faire un nom|to make a name for oneself
сий дан|уважить, оказать честь||||honorer|to honour
эхь хета|стыдиться||||avoir honte|to feel ashamed
бехк билла|обвинить, упрекнуть|||бехк ца билла|accuser|to blame
бехк ца билла|простить, не обессудить|||бехк билла|excuser|to excuse
дагахь латто|помнить, хранить в памяти||дагадан|дицдан|garder en mémoire|to keep in mind
дагадан|вспомнить|||дицдан|se souvenir|to remember
дицдан|забыть|||дагадан|oublier|to forget
дуьхьал вала (й, д, б)|выступить против, воспротивиться||||s'opposer|to stand against
хьалха вала (й, д, б.)|опередить, выйти вперёд||||devancer|to get ahead
)";

// Twelve proverbs with four fields each (kic, translation_ru, translation_fr, translation_en),
// given ids 1 to 12 in line order. Every field is filled, so no value becomes null. The line break
// before the closing delimiter leaves an empty last part that the split drops.
const char *const kProverbRows = R"(Ваша воцу стаг — тӀемаш доцу олхазар.|Человек без брата — что птица без крыльев.|Un homme sans frère est un oiseau sans ailes.|A man without a brother is a bird without wings.
ДоттагӀ вон дийнахь вевза.|Друг познаётся в беде.|C'est dans le malheur qu'on connaît ses amis.|A friend in need is a friend indeed.
Хьекъал долчунна цхьа дош тоьу.|Умному достаточно одного слова.|À bon entendeur, un seul mot suffit.|A word to the wise is enough.
Шена ца хетарг кхечунна ма де.|Не делай другому того, чего не желаешь себе.|Ne fais pas à autrui ce que tu ne voudrais pas qu'on te fasse.|Do not do to others what you would not want done to you.
ХӀора а хӀуманан шен хан ю.|Всему своё время.|Chaque chose en son temps.|Everything has its time.
Ца хуург хаттар эхь дац.|Спросить о том, чего не знаешь, — не стыдно.|Il n'y a pas de honte à demander ce qu'on ignore.|There is no shame in asking what you do not know.
Хьаша — Делан хьаша ву.|Гость — гость Бога.|L'invité est l'invité de Dieu.|A guest is a guest of God.
Жимчохь Ӏамийнарг — тӀулга тӀе яздинарг.|Что выучено в молодости, то высечено на камне.|Ce qu'on apprend jeune est gravé dans la pierre.|What is learned in youth is carved in stone.
Бала боцуш ирс дац.|Без горя нет счастья.|Il n'y a pas de bonheur sans peine.|There is no happiness without sorrow.
Дика дош — дашо дош.|Доброе слово — золотое слово.|Une bonne parole vaut de l'or.|A kind word is a golden word.
Юккъера некъ — уггар тоьлла некъ.|Средний путь — лучший путь.|Le juste milieu est le meilleur chemin.|The middle way is the best way.
Мотт — цхьаъ, лергаш — шиъ.|Язык — один, а ушей — два.|On a une langue et deux oreilles.|We have one tongue and two ears.
)";

} // namespace backend::dictionary::seed
