// The Go side of the network benchmarks, with the commands of tcp_peer.c:
//
//	tcp_peer_go sink                   listen on a free loopback port, print it, take one
//	                                   connection, read it to the end in 64 KiB reads; print
//	                                   "MB/s" from accept to end
//	tcp_peer_go send PORT TOTAL CHUNK  connect, write TOTAL bytes in CHUNK-byte writes, close
package main

import (
	"fmt"
	"io"
	"net"
	"os"
	"strconv"
	"time"
)

func die(what string, err error) {
	fmt.Fprintf(os.Stderr, "%s: %v\n", what, err)
	os.Exit(1)
}

func sink() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		die("listen", err)
	}
	fmt.Println(ln.Addr().(*net.TCPAddr).Port)
	c, err := ln.Accept()
	if err != nil {
		die("accept", err)
	}
	start := time.Now()
	buf := make([]byte, 65536)
	var total int64
	for {
		n, err := c.Read(buf)
		total += int64(n)
		if err == io.EOF {
			break
		}
		if err != nil {
			die("read", err)
		}
	}
	secs := time.Since(start).Seconds()
	fmt.Printf("%.0f MB/s (%d bytes)\n", float64(total)/secs/1e6, total)
}

func send(port string, total int64, chunk int) {
	c, err := net.Dial("tcp", "127.0.0.1:"+port)
	if err != nil {
		die("connect", err)
	}
	buf := make([]byte, chunk)
	for i := range buf {
		buf[i] = 'x'
	}
	for sent := int64(0); sent < total; {
		want := int64(chunk)
		if total-sent < want {
			want = total - sent
		}
		n, err := c.Write(buf[:want])
		if err != nil {
			die("write", err)
		}
		sent += int64(n)
	}
	c.Close()
}

func main() {
	if len(os.Args) == 2 && os.Args[1] == "sink" {
		sink()
		return
	}
	if len(os.Args) == 5 && os.Args[1] == "send" {
		total, err1 := strconv.ParseInt(os.Args[3], 10, 64)
		chunk, err2 := strconv.Atoi(os.Args[4])
		if err1 == nil && err2 == nil && chunk > 0 {
			send(os.Args[2], total, chunk)
			return
		}
	}
	fmt.Fprintln(os.Stderr, "usage: see the comment at the top of tcp_peer.go")
	os.Exit(2)
}
