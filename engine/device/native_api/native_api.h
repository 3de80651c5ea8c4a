/* The chat library's two entries, as the client loads them at run time from
 * "libnative-api.so". Strings are zero-terminated UTF-8 and valid for the call only. */
#ifndef CORVA_NATIVE_API_H
#define CORVA_NATIVE_API_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*NativeCallback)(int type, const char* json);

/* Sends one command; returns without waiting for its answer. */
void NativeMessage(int type, const char* json);
/* Keeps one answer callback, called for every answer on any thread. */
void NativeSetCallback(NativeCallback callback);

#ifdef __cplusplus
}
#endif

#endif
