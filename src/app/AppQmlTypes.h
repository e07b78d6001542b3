#pragma once

// Registers every type the program's QML makes (pages' view models, painted items, players,
// history rows): once at start-up by the composition, before the services' singletons; the page
// tests register through it too, so a page whose type is missing here fails its test.
void registerAppQmlTypes();
