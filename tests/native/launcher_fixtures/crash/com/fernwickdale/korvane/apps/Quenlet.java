package com.fernwickdale.korvane.apps;

import java.lang.reflect.Method;

/**
 * A main class that brings the VM down: it writes to address 0 through the
 * VM's internal Unsafe, which the test exports to it
 * (--add-exports=java.base/jdk.internal.misc=ALL-UNNAMED).
 */
public final class Quenlet {
    public static void main(String[] args) throws Exception {
        Class<?> unsafeClass = Class.forName("jdk.internal.misc.Unsafe");
        Object unsafe = unsafeClass.getMethod("getUnsafe").invoke(null);
        Method putLong = unsafeClass.getMethod("putLong", long.class, long.class);
        putLong.invoke(unsafe, 0L, 42L);
    }
}
