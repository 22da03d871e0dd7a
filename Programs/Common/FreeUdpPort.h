#pragma once

#include <cstdint>

/**
 * A UDP port on the loopback address that nothing holds now, chosen by the system; 0 when none is to be had. The
 * port is released before the call returns, so another process may take it before the caller binds it: callers
 * that bind it at once lose that race only rarely. Any thread.
 */
uint16_t FindFreeUdpPort();
