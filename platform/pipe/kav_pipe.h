// The local pipe between kav_pi and kavserverd.
//
// The pipe is modelled on a Windows message-mode named pipe. On this system
// "\\.\pipe\NAME" is an AF_UNIX SOCK_SEQPACKET socket file NAME in a private
// per-user directory ($XDG_RUNTIME_DIR/kav, else ~/.kav-run, mode 0700):
// - one bound, listening socket stands for all instances of the pipe; a
//   client that connects while the server is busy queues until accepted,
//   as it would wait for a free instance;
// - one SEQPACKET message is one pipe message; the client reads them as a
//   byte stream, the server reads whole requests;
// - only peers of the server's own user id are served (SO_PEERCRED).
//
// API (namespace kav::pipe; errors are errno codes through `int *err`):
//   isValidPipeName(name)                 1..90 chars, no '/', no NUL, not "." or ".."
//   pipeSocketPath(name, &path, &err)     socket file of a pipe name
//   socketDirectoryProblem(&dir)          why no server can listen there, or ""
//   PipeServer::createInstance(name,&e)   bind the pipe (first call) / next instance
//   PipeServer::waitForClient(&conn,&e)   accept one client of our uid
//   PipeServer::close()                   stop listening, remove the socket file
//   PipeConnection::readMessage(b,n,&e)   one request; longer than n -> -1, EMSGSIZE
//   PipeConnection::write(b,n,&e)         one message of at most kMaxWriteSize bytes
//   PipeConnection::flush/disconnect/close
//   pipeHasListener(name)                 a server listens, without a request
//   PipeClient::open(name, waitMs, &e)    connect, waiting while every instance is busy
//   PipeClient::writeMessage(b,n,&e)      one message
//   PipeClient::read(b,n,&e)              byte-mode read: >0 bytes, 0 at close, -1 error
//   PipeClient::serverProcessId()         the pid of the listening server
//   PipeClient::close()
#pragma once

#include "pipe_client.h"
#include "pipe_path.h"
#include "pipe_server.h"
