#pragma once
// The tag buffers live with the record composition; the archive and dump
// code reaches them through this header.

#include "printing/RecordTagBuffer.h"
