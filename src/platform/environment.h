#pragma once
// Clock, machine and user names, injectable for tests.

#include <functional>
#include <string>

#include "platform/vb.h"

namespace platform {

vb::Date now();                                 // local time, whole seconds
void setClock(std::function<vb::Date()> clock); // nullptr restores the system clock
std::string machineName();
std::string osUserName();
void setMachineName(const std::string& n);      // "" restores the real one
void setOsUserName(const std::string& n);

// Lets queued events run; a hook the application sets.
void DoEvents();
void setDoEventsHook(std::function<void()> hook);

}  // namespace platform
