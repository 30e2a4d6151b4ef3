/*
 * Ticks hands out the installed source, or this file's system clock when none is installed.
 * ScopedTickSource saves and restores the pointer, so nested scopes must end in reverse order.
 */
#include "platform/system/tick_clock.h"

namespace zelvo::platform {
namespace {

SystemTickSource system_source;
TickSource* current_source = nullptr;

}  // namespace

TickSource& Ticks() {
  return current_source != nullptr ? *current_source : system_source;
}

void SetTickSource(TickSource* source) {
  current_source = source;
}

// `previous_` may be nullptr, and restoring it then means the system clock again.
ScopedTickSource::ScopedTickSource(TickSource& source) : previous_(current_source) {
  current_source = &source;
}

ScopedTickSource::~ScopedTickSource() {
  current_source = previous_;
}

}  // namespace zelvo::platform
