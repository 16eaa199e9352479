/*
 * Defines the global pointer to the asset datafile, null until assigned.
 */
#include "scene/assets.h"

DATAFILE *data;
