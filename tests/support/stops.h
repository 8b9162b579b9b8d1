/* For the C test programs that check how a generated method stops the
 * program: runs a misuse in a child process and looks at how it ended. */
#ifndef KELVARN_TEST_STOPS_H
#define KELVARN_TEST_STOPS_H

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct GC_context;

/* Runs `misuse` on a new context (from `fresh`) in a child process, its
 * standard error going into a pipe; true when the child was stopped by
 * SIGABRT with a message that holds `want`. */
static inline int
stops_saying(struct GC_context *(*fresh)(void), void (*misuse)(struct GC_context *), const char *want)
{
	char message[4096];
	size_t n = 0;
	ssize_t got;
	int fds[2], status;
	pid_t pid;

	fflush(stdout);
	fflush(stderr);
	if (pipe(fds) != 0)
		return 0;
	pid = fork();
	if (pid < 0)
		return 0;
	if (pid == 0) {
		close(fds[0]);
		dup2(fds[1], 2);
		misuse(fresh());
		_exit(0);
	}
	close(fds[1]);
	while (n < sizeof message - 1 && (got = read(fds[0], message + n, sizeof message - 1 - n)) > 0)
		n += (size_t)got;
	message[n] = '\0';
	close(fds[0]);
	if (waitpid(pid, &status, 0) != pid)
		return 0;
	if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && strstr(message, want) != NULL)) {
		fprintf(stderr, "%s: status %d, message: %s\n", want, status, message);
		return 0;
	}
	return 1;
}

/* UNDER_ASAN is defined in a build with AddressSanitizer, which reserves
 * far more address space than a limit below leaves. */
#if defined __SANITIZE_ADDRESS__
#define UNDER_ASAN 1
#elif defined __has_feature
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

/* Limits the address space of this process to what it holds now and
 * `extra` bytes more; ends it (status 3) when it cannot. */
static inline void
limit_address_space(unsigned long extra)
{
	unsigned long pages = 0;
	FILE *statm = fopen("/proc/self/statm", "r");
	struct rlimit limit;
	if (statm == NULL || fscanf(statm, "%lu", &pages) != 1)
		_exit(3);
	fclose(statm);
	limit.rlim_cur = limit.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (rlim_t)extra;
	if (setrlimit(RLIMIT_AS, &limit) != 0)
		_exit(3);
}

#endif
