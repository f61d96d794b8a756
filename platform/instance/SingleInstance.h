// One running program per user: a lock that tells the first instance from later ones, and the
// channels a later start uses to bring a running instance's main window forward and hand it its
// command line. They live in a folder only the user can write to, named after the main window class.
// The service's interface, for the framework: each part is told in its own header.
#pragma once

#include "platform/instance/HandOver.h"
#include "platform/instance/HandOverListener.h"
#include "platform/instance/InstanceFolder.h"
#include "platform/instance/InstanceLock.h"
#include "platform/instance/InstanceStart.h"
