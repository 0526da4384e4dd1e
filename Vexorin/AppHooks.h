// The application's answers to the library hooks, registered once at start-up.
#pragma once

void RegisterApplicationHooks();
