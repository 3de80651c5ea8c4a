/* Desktop stand-in of the chat library. The phone's library has its own chat screens and
 * connection; this one answers every command with type + 200 and the same JSON text (null
 * stays null), from its own worker thread, in order. Command type 0 with "sync" makes it
 * answer at once on the caller's thread instead, "async" switches back. Built as the
 * shared library "native-api". */
#include "native_api.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

struct Item {
    int type;
    char* json; /* null for a null text */
    struct Item* next;
};

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gWake = PTHREAD_COND_INITIALIZER;
static struct Item* gHead = NULL;
static struct Item* gTail = NULL;
static NativeCallback gCallback = NULL;
static int gSync = 0;
static int gStop = 0;
static int gStarted = 0;
static pthread_t gWorker;

static char* Copy(const char* s) {
    if (!s) return NULL;
    size_t n = strlen(s) + 1;
    char* c = (char*)malloc(n);
    if (c) memcpy(c, s, n);
    return c;
}

static void* Work(void* unused) {
    (void)unused;
    pthread_mutex_lock(&gLock);
    for (;;) {
        while (!gHead && !gStop) pthread_cond_wait(&gWake, &gLock);
        if (gStop) break;
        struct Item* item = gHead;
        gHead = item->next;
        if (!gHead) gTail = NULL;
        NativeCallback cb = gCallback;
        pthread_mutex_unlock(&gLock);
        if (cb) cb(item->type + 200, item->json);
        free(item->json);
        free(item);
        pthread_mutex_lock(&gLock);
    }
    pthread_mutex_unlock(&gLock);
    return NULL;
}

void NativeSetCallback(NativeCallback callback) {
    pthread_mutex_lock(&gLock);
    gCallback = callback;
    pthread_mutex_unlock(&gLock);
}

void NativeMessage(int type, const char* json) {
    if (type == 0 && json && (strcmp(json, "sync") == 0 || strcmp(json, "async") == 0)) {
        pthread_mutex_lock(&gLock);
        gSync = strcmp(json, "sync") == 0;
        pthread_mutex_unlock(&gLock);
        return;
    }
    pthread_mutex_lock(&gLock);
    if (gSync) {
        NativeCallback cb = gCallback;
        pthread_mutex_unlock(&gLock);
        if (cb) cb(type + 200, json);
        return;
    }
    struct Item* item = (struct Item*)malloc(sizeof *item);
    if (!item) {
        pthread_mutex_unlock(&gLock);
        return;
    }
    item->type = type;
    item->json = Copy(json);
    item->next = NULL;
    if (gTail) gTail->next = item;
    else gHead = item;
    gTail = item;
    if (!gStarted && pthread_create(&gWorker, NULL, Work, NULL) == 0) gStarted = 1;
    pthread_cond_signal(&gWake);
    pthread_mutex_unlock(&gLock);
}

/* Unanswered commands are dropped at unload; the caller's callback may be gone by then. */
__attribute__((destructor)) static void Shutdown(void) {
    pthread_mutex_lock(&gLock);
    gStop = 1;
    gCallback = NULL;
    pthread_cond_broadcast(&gWake);
    int started = gStarted;
    pthread_mutex_unlock(&gLock);
    if (started) pthread_join(gWorker, NULL);
    while (gHead) {
        struct Item* next = gHead->next;
        free(gHead->json);
        free(gHead);
        gHead = next;
    }
    gTail = NULL;
}
