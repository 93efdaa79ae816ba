#pragma once

/* Event types shared with plain-function callers of the event bridge; this header also compiles as C. */

#include <stdint.h>

/* -1 is never a valid event. The bus numbers the events it registers -2, -3, ...; ids from 0 up are named by users
   and come into being when first used. */
typedef int32_t EventID;

/* -1 is never a valid listener; ids count from 0 within each event. */
typedef int64_t ListenerID;

/* Listeners run in ascending priority value: low first, high last. */
typedef enum EventPriority {
    EVENT_PRIORITY_LOW = 0,
    EVENT_PRIORITY_NORMAL = 1,
    EVENT_PRIORITY_HIGH = 2,
} EventPriority;

/* An event record; the bus never looks inside it and passes the caller's pointer on to the listeners. */
typedef struct IEvent IEvent;

typedef void (*EventCallback)(IEvent* event);

typedef struct EventMetadata {
    const char* Path; /* not owned: a source file name given by the caller */
    int32_t Line;
    uint64_t Count;
} EventMetadata;

#ifdef __cplusplus
static_assert(sizeof(EventPriority) == 4, "EventPriority is a 32-bit enumeration");
#endif
