/*
 * The constructor and destructor are defined here, where IniFile is complete, as unique_ptr needs.
 */
#include "common/appstate.h"
#include "common/inifile.h"

AppState::AppState() = default;
AppState::~AppState() = default;
